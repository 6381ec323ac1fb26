// The standard handles of the program, as the host has them: the Node
// program's real descriptors (node_host.js) or the page's console
// (page.js). Module.zarevHost supplies kind(descriptor), read(descriptor,
// bytes) and write(descriptor, bytes); a failure it throws with a system
// error code (e.code such as 'EPIPE') comes back to the program as that
// error, anything else it throws goes on up through the program. Its
// environment (an object of names and values) is the program's whole
// environment: the toolchain's made-up defaults are dropped.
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
  zarev_standard_kind__deps: ['$zarevHostCall', '$zarevSetEnvironment'],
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
  zarev_standard_write__deps: ['$zarevHostCall'],
  zarev_standard_write: function(descriptor, bytes, size) {
    bytes >>>= 0;
    size >>>= 0;
    return zarevHostCall(function(host) {
      return host['write'](descriptor, HEAPU8.subarray(bytes, bytes + size));
    });
  },
});
