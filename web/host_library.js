// The standard handles of the program, as the host has them: the Node
// program's real descriptors (node_host.js) or the page's console
// (page.js). Module.zarevHost supplies kind(descriptor), read(descriptor,
// bytes), write(descriptor, bytes) and, where a standard handle can be a
// file, identity(descriptor): [device, inode], or null for a terminal or
// another device. A failure it throws with a system error code (e.code
// such as 'EPIPE') comes back to the program as that error, anything else
// it throws goes on up through the program. Its environment (an object of
// names and values) is the program's whole environment: the toolchain's
// made-up defaults are dropped.
mergeInto(LibraryManager.library, {
  $zarevSetEnvironment__deps: ['$ENV'],
  $zarevSetEnvironment__postset: 'addOnPreRun(zarevSetEnvironment);',
  $zarevSetEnvironment: function() {
    ['USER', 'LOGNAME', 'PATH', 'PWD', 'HOME', 'LANG', '_'].forEach(function(name) {
      ENV[name] = undefined;
    });
    var environment = Module['zarevHost']['environment'] || {};
    for (var name in environment) ENV[name] = environment[name];
  },
  // A standard descriptor that the host finds closed (Module.zarevHost.closed)
  // is closed to the C library's own streams too (the help text).
  $zarevCloseStandardStreams__deps: ['$FS'],
  $zarevCloseStandardStreams__postset: 'addOnPreMain(zarevCloseStandardStreams);',
  $zarevCloseStandardStreams: function() {
    (Module['zarevHost']['closed'] || []).forEach(function(closed, descriptor) {
      if (closed) FS.closeStream(descriptor);
    });
  },
  $zarevHostCall__deps: ['$ERRNO_CODES'],
  $zarevHostCall: function(call) {
    try {
      return call(Module['zarevHost']);
    } catch (e) {
      if (e && typeof e.code === 'string') {
        return -(ERRNO_CODES[e.code] || ERRNO_CODES['EIO']);
      }
      throw e;
    }
  },
  zarev_standard_kind__deps: ['$zarevHostCall', '$zarevSetEnvironment',
                              '$zarevCloseStandardStreams'],
  zarev_standard_kind: function(descriptor) {
    return zarevHostCall(function(host) { return host['kind'](descriptor); });
  },
  zarev_standard_read__deps: ['$zarevHostCall'],
  zarev_standard_read: function(descriptor, buffer, size) {
    buffer >>>= 0;
    size >>>= 0;
    return zarevHostCall(function(host) {
      return host['read'](descriptor, HEAPU8.subarray(buffer, buffer + size));
    });
  },
  // A host without identity() has no standard handle that a file could
  // share: the page's are all its terminal.
  zarev_standard_identity__deps: ['$zarevHostCall'],
  zarev_standard_identity: function(descriptor, deviceAndIndex) {
    return zarevHostCall(function(host) {
      var identity = host['identity'] ? host['identity'](descriptor) : null;
      if (!identity) return 0;
      HEAPF64[deviceAndIndex >>> 3] = identity[0];
      HEAPF64[(deviceAndIndex >>> 3) + 1] = identity[1];
      return 1;
    });
  },
  zarev_standard_write__deps: ['$zarevHostCall'],
  zarev_standard_write: function(descriptor, bytes, size) {
    bytes >>>= 0;
    size >>>= 0;
    return zarevHostCall(function(host) {
      return host['write'](descriptor, HEAPU8.subarray(bytes, bytes + size));
    });
  },
});
