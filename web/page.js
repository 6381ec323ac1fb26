// The page: the program itself (createZarev, from the same sources as the
// console program) runs here with the page as its terminal.
//
// The program reads its answers as a terminal hands them over, one typed
// line per read. Where it would wait for a line that has not been typed
// yet, the run is dropped; when the user enters that line, the program
// runs again from the start with every line typed so far. The program is
// deterministic, so each run repeats the one before up to that point and
// goes one answer further; the console shows what the last run wrote.
// Compiled once, the program is instantiated afresh for each run, with
// its files in memory.
(function() {
  'use strict';

  var XYZ_NAME = 'molecule.xyz';
  var SVG_NAME = 'molecule.svg';
  var DOWNLOADS = [
    {id: 'download-f01', file: 'f01'},
    {id: 'download-zarevn.out', file: 'zarevn.out'},
    {id: 'download-xyz', file: XYZ_NAME},
  ];

  var consoleView = document.getElementById('console');
  var spoken = document.getElementById('spoken');
  var form = document.getElementById('answer-form');
  var answerField = document.getElementById('answer');
  var enterButton = document.getElementById('enter');
  var statusLine = document.getElementById('status');
  var result = document.getElementById('result');
  var picture = document.getElementById('picture');
  var downloads = document.getElementById('downloads');
  var againButton = document.getElementById('again');

  var encoder = new TextEncoder();
  var decoder = new TextDecoder();

  // Thrown by the read when every typed line has been read: the program
  // would wait here for the user.
  var WAITING = {waiting: true};

  var compiled = null;  // the WebAssembly module
  var programArguments = ['--xyz', XYZ_NAME];
  var typed = [];  // the lines typed in this session, each with its LF
  var queue = Promise.resolve();  // runs one after the other, in typing order
  var ended = false;

  function decodeBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  function concatenate(pieces) {
    var length = 0;
    pieces.forEach(function(piece) { length += piece.length; });
    var whole = new Uint8Array(length);
    var at = 0;
    pieces.forEach(function(piece) {
      whole.set(piece, at);
      at += piece.length;
    });
    return whole;
  }

  // Runs the program from the start with args, the lines on its standard
  // input as a terminal gives them. Resolves with what the terminal shows
  // (the program's bytes with the echo of each line as the program takes
  // it), the exit status (null when the program waits for another line)
  // and, after an exit, the files it left, by name.
  function run(args, lines) {
    var screen = [];
    var next = 0;  // the line to hand over next
    var line = null;  // the line being handed over, in pieces of a read each
    var offset = 0;
    var host = {
      'environment': {},
      'kind': function() { return 0; },  // a terminal, all three
      'read': function(descriptor, bytes) {
        if (descriptor !== 0) throw {code: 'EBADF'};
        if (line === null) {
          if (next === lines.length) throw WAITING;
          line = lines[next++];
          offset = 0;
          screen.push(line);  // the terminal's echo
        }
        var count = Math.min(bytes.length, line.length - offset);
        bytes.set(line.subarray(offset, offset + count));
        offset += count;
        if (offset === line.length) line = null;
        return count;
      },
      'write': function(descriptor, bytes) {
        screen.push(bytes.slice());
        return bytes.length;
      },
    };
    // The C library's own streams (the help text) reach the page by lines.
    function printLine(text) { screen.push(encoder.encode(text + '\n')); }
    return createZarev({
      'zarevHost': host,
      'print': printLine,
      'printErr': printLine,
      'instantiateWasm': function(imports, receive) {
        WebAssembly.instantiate(compiled, imports).then(function(instance) {
          receive(instance, compiled);
        });
        return {};
      },
    }).then(function(program) {
      var status = null;
      try {
        status = program['callMain'](args);
      } catch (e) {
        if (e !== WAITING) throw e;
      }
      var files = {};
      if (status !== null) {
        program['FS'].readdir('/').forEach(function(name) {
          var path = '/' + name;
          if (program['FS'].isFile(program['FS'].stat(path).mode)) {
            files[name] = program['FS'].readFile(path);
          }
        });
      }
      return {screen: concatenate(screen), status: status, files: files, lines: lines.length};
    });
  }

  function base64(bytes) {
    var binary = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return btoa(binary);
  }

  function setWaiting(waiting) {
    answerField.disabled = !waiting;
    enterButton.disabled = !waiting;
    if (waiting) answerField.focus();
  }

  // The state of the page, for anything that watches it: loading,
  // waiting, complete, report or failed, and how many lines the run shown
  // was given.
  function setState(state, lines) {
    document.body.dataset.state = state;
    document.body.dataset.lines = String(lines);
  }

  function show(outcome) {
    performance.mark('zarev-shown');
    var before = consoleView.textContent;
    var text = decoder.decode(outcome.screen);
    consoleView.textContent = text;
    // A screen reader is given only what the run added to the console.
    spoken.textContent = text.startsWith(before) ? text.slice(before.length) : text;
    setState(outcome.status === null ? 'waiting' : outcome.status === 0 ? 'complete' : 'report',
             outcome.lines);
    if (outcome.status === null) {
      statusLine.textContent = 'The program waits for your answer.';
      setWaiting(true);
      answerField.scrollIntoView({block: 'nearest'});
      return;
    }
    ended = true;
    setWaiting(false);
    if (outcome.status === 0) {
      statusLine.textContent = 'The run is complete: its files are ready to download, each ' +
          'byte for byte as the program wrote it. Press Start again for a new run.';
      downloads.textContent = '';
      DOWNLOADS.forEach(function(entry) {
        var bytes = outcome.files[entry.file];
        if (!bytes) return;
        var link = document.createElement('a');
        link.id = entry.id;
        link.download = entry.file;
        link.href = 'data:application/octet-stream;base64,' + base64(bytes);
        link.textContent = 'Download ' + entry.file;
        downloads.appendChild(link);
      });
      var drawing = outcome.files[SVG_NAME];
      if (drawing) {
        picture.src = 'data:image/svg+xml;base64,' + base64(drawing);
        picture.hidden = false;
      }
      result.hidden = false;
    } else {
      statusLine.textContent = 'The run ended with a report and offers no files. ' +
          'Press Start again (or reload the page) to start a new run.';
    }
    againButton.hidden = false;
    againButton.focus();
  }

  function fail(error) {
    setState('failed', typed.length);
    setWaiting(false);
    statusLine.textContent = 'The program could not run in this browser: ' + error;
  }

  // One more line for the program, then the run that takes it.
  function enter(text) {
    if (ended) return;
    typed.push(encoder.encode(text + '\n'));
    var lines = typed.slice();
    queue = queue.then(function() {
      // A line typed while an earlier run went on: only the latest counts.
      if (ended || lines.length !== typed.length) return;
      return run(programArguments, lines).then(show);
    }).catch(fail);
  }

  function startAgain() {
    ended = false;
    typed = [];
    result.hidden = true;
    picture.hidden = true;
    picture.removeAttribute('src');
    downloads.textContent = '';
    againButton.hidden = true;
    queue = queue.then(function() {
      return run(programArguments, []).then(show);
    }).catch(fail);
  }

  form.addEventListener('submit', function(event) {
    event.preventDefault();
    if (answerField.disabled) return;
    performance.mark('zarev-enter');
    var text = answerField.value;
    answerField.value = '';
    enter(text);
  });
  againButton.addEventListener('click', startAgain);

  // Answers in the address (?answers=6,1,1.339,1.086,117.6): each value one
  // line, typed in for the user.
  function answersFromAddress() {
    var answers = new URLSearchParams(window.location.search).get('answers');
    return answers === null ? [] : answers.split(',');
  }

  WebAssembly.compile(decodeBase64(ZAREV_WASM)).then(function(module) {
    compiled = module;
    // The picture comes from the program when it can draw one.
    return run(['--help'], []);
  }).then(function(help) {
    if (decoder.decode(help.screen).indexOf('--svg') >= 0) {
      programArguments = programArguments.concat(['--svg', SVG_NAME]);
    }
    startAgain();
    answersFromAddress().forEach(enter);
  }).catch(fail);
})();
