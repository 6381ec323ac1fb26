// The program under Node: its standard handles are the process's own
// descriptors, read and written synchronously byte for byte, and its
// environment is the process's.
Module['zarevHost'] = (function() {
  var fs = require('fs');
  // A descriptor left non-blocking by whoever started the process answers
  // EAGAIN while nothing is there: the read then waits a moment and tries
  // again, as a blocking read would wait.
  var pause = new Int32Array(new SharedArrayBuffer(4));
  return {
    'environment': process.env,
    'kind': function(descriptor) {
      var status = fs.fstatSync(descriptor);
      if (status.isCharacterDevice()) return 0;
      if (status.isFile()) return 1;
      if (status.isFIFO() || status.isSocket()) return 2;
      return 3;
    },
    'identity': function(descriptor) {
      var status = fs.fstatSync(descriptor);
      return status.isCharacterDevice() ? null : [status.dev, status.ino];
    },
    'read': function(descriptor, bytes) {
      for (;;) {
        try {
          return fs.readSync(descriptor, bytes, 0, bytes.length, null);
        } catch (e) {
          if (e.code === 'EOF') return 0;  // a pipe's writer has gone, on Windows
          if (e.code !== 'EAGAIN') throw e;
          Atomics.wait(pause, 0, 0, 10);
        }
      }
    },
    'write': function(descriptor, bytes) {
      for (;;) {
        try {
          return fs.writeSync(descriptor, bytes, 0, bytes.length);
        } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
          Atomics.wait(pause, 0, 0, 10);
        }
      }
    },
  };
})();
