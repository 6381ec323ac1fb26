// The program under Node: its standard handles are the process's own
// descriptors, read and written synchronously byte for byte, and its
// environment is the process's.
Module['zarevHost'] = (function() {
  var fs = require('fs');
  // Node puts /dev/null, opened for reading and writing, in the place of
  // each standard descriptor that was closed when it started. The program
  // finds such a descriptor closed, as it does natively: every use of it
  // fails as that of a closed descriptor (EBADF). Linux tells it through
  // /proc; where nothing tells, the descriptor stays /dev/null.
  function closedAtStart(descriptor) {
    try {
      if (fs.readlinkSync('/proc/self/fd/' + descriptor) !== '/dev/null') return false;
      var flags = /^flags:\s*([0-7]+)$/m.exec(
          fs.readFileSync('/proc/self/fdinfo/' + descriptor, 'latin1'));
      return flags !== null && (parseInt(flags[1], 8) & 3) === 2;  // O_RDWR
    } catch (e) {
      return false;
    }
  }
  var closed = [0, 1, 2].map(closedAtStart);
  function open(descriptor) {
    if (closed[descriptor]) throw {code: 'EBADF'};
    return descriptor;
  }
  // A descriptor left non-blocking by whoever started the process answers
  // EAGAIN while nothing is there: the read then waits a moment and tries
  // again, as a blocking read would wait.
  var pause = new Int32Array(new SharedArrayBuffer(4));
  return {
    'environment': process.env,
    'closed': closed,
    'kind': function(descriptor) {
      var status = fs.fstatSync(open(descriptor));
      if (status.isCharacterDevice()) return 0;
      if (status.isFile()) return 1;
      if (status.isFIFO() || status.isSocket()) return 2;
      return 3;
    },
    'identity': function(descriptor) {
      var status = fs.fstatSync(open(descriptor));
      return status.isCharacterDevice() ? null : [status.dev, status.ino];
    },
    'read': function(descriptor, bytes) {
      for (;;) {
        try {
          return fs.readSync(open(descriptor), bytes, 0, bytes.length, null);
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
          return fs.writeSync(open(descriptor), bytes, 0, bytes.length);
        } catch (e) {
          if (e.code !== 'EAGAIN') throw e;
          Atomics.wait(pause, 0, 0, 10);
        }
      }
    },
  };
})();
