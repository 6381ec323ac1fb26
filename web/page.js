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
    {id: 'download-svg', file: SVG_NAME},
  ];

  var consoleView = document.getElementById('console');
  var spoken = document.getElementById('spoken');
  var form = document.getElementById('answer-form');
  var answerField = document.getElementById('answer');
  var enterButton = document.getElementById('enter');
  var statusLine = document.getElementById('status');
  var result = document.getElementById('result');
  var drawing = document.getElementById('drawing');
  var picture = document.getElementById('picture');
  var downloads = document.getElementById('downloads');
  var againButton = document.getElementById('again');

  var encoder = new TextEncoder();
  var decoder = new TextDecoder();

  // Thrown by the read when every typed line has been read: the program
  // would wait here for the user.
  var WAITING = {waiting: true};

  var REPORT_MARK = encoder.encode('*ERR* ');
  var LF = 10;
  var CR = 13;
  var CONSOLE_BLOCK_LINES = 500;
  var CONSOLE_LINE_HEIGHT = 1.35;  // em, as the style sheet has it
  var SPOKEN_LENGTH = 2000;  // characters
  // An answer quoted in a sentence under the console is cut after this
  // many characters (a line may hold 1024).
  var QUOTED_LENGTH = 40;

  var compiled = null;  // the WebAssembly module
  var programArguments = ['--xyz', XYZ_NAME];
  // The lines typed in this session, each a string ending with its LF. A
  // run reads them where they are, so an Enter costs one line, whatever
  // came before it.
  var typed = [];
  var queue = Promise.resolve();  // runs one after the other, in typing order
  var runRequested = false;  // a run is queued that will take every line typed
  var ended = false;

  function decodeBase64(text) {
    var binary = atob(text);
    var bytes = new Uint8Array(binary.length);
    for (var i = 0; i < binary.length; ++i) bytes[i] = binary.charCodeAt(i);
    return bytes;
  }

  // The bytes a terminal shows, in one buffer that doubles when full: a
  // run of many answers is many small writes.
  function appendBytes(screen, bytes) {
    if (screen.length + bytes.length > screen.bytes.length) {
      var grown = new Uint8Array(Math.max(2 * screen.bytes.length, screen.length + bytes.length));
      grown.set(screen.bytes.subarray(0, screen.length));
      screen.bytes = grown;
    }
    screen.bytes.set(bytes, screen.length);
    screen.length += bytes.length;
  }

  // The text of the screen's last line, the one still open: the prompt
  // the program waits at when it reads.
  function openLine(screen) {
    var start = screen.bytes.lastIndexOf(LF, screen.length - 1) + 1;
    var end = screen.length;
    if (end > start && screen.bytes[end - 1] === CR) --end;
    return decoder.decode(screen.bytes.subarray(start, end)).trim();
  }

  function startsWith(bytes, prefix) {
    if (bytes.length < prefix.length) return false;
    for (var i = 0; i < prefix.length; ++i) {
      if (bytes[i] !== prefix[i]) return false;
    }
    return true;
  }

  // Runs the program from the start with args, reading the lines on its
  // standard input as a terminal gives them. Resolves with what the
  // terminal shows (the program's bytes with the echo of each line as the
  // program takes it), the exit status (null when the program waits for
  // another line), after an exit the files it left, by name, and the
  // reports it wrote, each with the question and the answer it was
  // reading when the report came (null when it came at no read).
  function run(args, lines) {
    var given = lines.length;
    var screen = {bytes: new Uint8Array(4096), length: 0};
    var reports = [];
    var next = 0;  // the line to hand over next
    var line = null;  // the line being handed over, in pieces of a read each
    var offset = 0;
    var reading = null;  // the question being answered and its lines so far
    var host = {
      'environment': {},
      'kind': function() { return 0; },  // a terminal, all three
      'read': function(descriptor, bytes) {
        if (descriptor !== 0) throw {code: 'EBADF'};
        if (line === null) {
          if (next === given) throw WAITING;
          var text = lines[next++];
          if (reading === null) reading = {question: openLine(screen), answer: []};
          reading.answer.push(text.slice(0, -1));
          line = encoder.encode(text);
          offset = 0;
          appendBytes(screen, line);  // the terminal's echo
        }
        var count = Math.min(bytes.length, line.length - offset);
        bytes.set(line.subarray(offset, offset + count));
        offset += count;
        if (offset === line.length) line = null;
        return count;
      },
      'write': function(descriptor, bytes) {
        // A report is written as one piece: its line without the line end.
        if (startsWith(bytes, REPORT_MARK)) {
          reports.push({line: decoder.decode(bytes), reading: reading});
        }
        reading = null;
        appendBytes(screen, bytes);
        return bytes.length;
      },
    };
    // The C library's own streams (the help text) reach the page by lines.
    function printLine(text) { appendBytes(screen, encoder.encode(text + '\n')); }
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
      return {screen: screen.bytes.subarray(0, screen.length), status: status, files: files,
              reports: reports, lines: given};
    });
  }

  // One sentence in plain words for each report the dialogue can end
  // with, under the console; the console keeps the report line itself.
  // Those of a typed answer say what was wrong with it.
  var WRONG_ANSWERS = {
    'IO-07': 'is not written as a number the program can take there: an atomic number ' +
        'is a whole number such as 6, a distance or an angle a number such as 1.339 or 1.5E-3',
    'IO-11': 'reads as a value of another kind, not as a number: T or F as true or false, ' +
        'a text in apostrophes or a pair of numbers in parentheses',
    'IO-37': 'is a whole number outside the range of the program\'s integers, ' +
        '-2147483648 to 2147483647',
    'IO-38': 'is a number outside the range of the program\'s reals: larger than about ' +
        '1.8E308, or nearer to zero than about 2.2E-308 without being zero',
  };
  var START_AGAIN = ', so the run stopped; Start again begins a new run.';

  function quote(text) {
    var chars = Array.from(text);
    return '“' + (chars.length > QUOTED_LENGTH ?
        chars.slice(0, QUOTED_LENGTH).join('') + '…' : text) + '”';
  }

  function explain(report) {
    var fields = /^\*ERR\* (\S+) (.*)$/.exec(report.line) || ['', '', report.line];
    var identifier = fields[1];
    var reading = report.reading;
    if (reading !== null && WRONG_ANSWERS.hasOwnProperty(identifier)) {
      var answer = reading.answer.map(function(text) { return text.trim(); })
          .filter(function(text) { return text !== ''; });
      return 'Your answer ' + quote(answer.join(' ')) + ' to “' + reading.question + '” ' +
          WRONG_ANSWERS[identifier] + START_AGAIN;
    }
    if (report.line === '*ERR* IO-09 system file error - end of file') {
      return 'The input ended before the program had its answer' +
          (reading === null ? '' : ' to “' + reading.question + '”') + START_AGAIN;
    }
    if (identifier === 'IO-09') {
      return 'The program could not use its console or one of its files (' +
          fields[2].replace(/^system file error - /, '') + ')' + START_AGAIN;
    }
    if (identifier === 'MO-02') return 'The program ran out of memory' + START_AGAIN;
    return 'The program reported ' + quote(report.line) + START_AGAIN;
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

  // The console's lines go in blocks that the browser lays out only when
  // they come into view, so that thousands of answers in the address show
  // at once.
  function showConsole(text) {
    var blocks = document.createDocumentFragment();
    for (var start = 0; start < text.length;) {
      var end = start;
      var lines = 0;
      while (lines < CONSOLE_BLOCK_LINES && end < text.length) {
        var lineEnd = text.indexOf('\n', end);
        end = lineEnd < 0 ? text.length : lineEnd + 1;
        ++lines;
      }
      var block = document.createElement('span');
      block.className = 'block';
      block.style.containIntrinsicBlockSize = 'auto ' + lines * CONSOLE_LINE_HEIGHT + 'em';
      block.textContent = text.slice(start, end);
      blocks.appendChild(block);
      start = end;
    }
    consoleView.replaceChildren(blocks);
    consoleView.scrollTop = consoleView.scrollHeight;
  }

  function show(outcome) {
    performance.mark('zarev-shown');
    var before = consoleView.textContent;
    var text = decoder.decode(outcome.screen);
    showConsole(text);
    // A screen reader is given only what the run added to the console,
    // its last lines when it added many.
    var added = text.startsWith(before) ? text.slice(before.length) : text;
    if (added.length > SPOKEN_LENGTH) {
      added = added.slice(added.indexOf('\n', added.length - SPOKEN_LENGTH) + 1);
    }
    spoken.textContent = added;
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
      // The molecule may stand below the fold (on a phone): a link leads
      // there.
      var toResult = document.createElement('a');
      toResult.href = '#result';
      toResult.textContent = 'the molecule and its files';
      statusLine.textContent = 'The run is complete: ';
      statusLine.append(toResult, ' are ready, each file byte for byte as the program wrote it. ' +
                        'Press Start again for a new run.');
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
      var svg = outcome.files[SVG_NAME];
      if (svg) {
        picture.src = 'data:image/svg+xml;base64,' + base64(svg);
        drawing.hidden = false;
      }
      result.hidden = false;
    } else {
      statusLine.textContent = outcome.reports.map(explain).join(' ') ||
          'The run ended with a report and offers no files; Start again begins a new run.';
    }
    againButton.hidden = false;
    againButton.focus();
  }

  function fail(error) {
    setState('failed', typed.length);
    setWaiting(false);
    statusLine.textContent = 'The program could not run in this browser: ' + error;
  }

  // Queues a run of every line typed by the time it starts: lines entered
  // while one run goes on are taken together by the next.
  function requestRun() {
    if (runRequested) return;
    runRequested = true;
    queue = queue.then(function() {
      runRequested = false;
      if (ended) return;
      return run(programArguments, typed).then(show);
    }).catch(fail);
  }

  // One more line for the program, then the run that takes it.
  function enter(text) {
    if (ended) return;
    typed.push(text + '\n');
    requestRun();
  }

  function startAgain() {
    ended = false;
    typed = [];
    result.hidden = true;
    drawing.hidden = true;
    picture.removeAttribute('src');
    downloads.textContent = '';
    againButton.hidden = true;
    requestRun();
  }

  form.addEventListener('submit', function(event) {
    event.preventDefault();
    if (answerField.disabled) return;
    performance.mark('zarev-enter');
    var text = answerField.value;
    answerField.value = '';
    enter(text);
  });

  // Start again throws the finished run away, so it takes only a key
  // pressed for it: not the auto-repeat of an Enter held down on the last
  // answer (the focus moves here as the run ends), nor a key that was
  // already down when it took the focus, however the system flags its
  // repeats. A click always counts.
  // A key by where it is on the keyboard, or by its meaning where the
  // keyboard does not say (some on-screen keyboards).
  function keyOf(event) { return event.code || event.key; }
  var keysDown = new Set();  // from the press to the release
  var keysDownAtFocus = new Set();
  window.addEventListener('keydown', function(event) { keysDown.add(keyOf(event)); }, true);
  window.addEventListener('keyup', function(event) {
    keysDown.delete(keyOf(event));
    keysDownAtFocus.delete(keyOf(event));
  }, true);
  window.addEventListener('blur', function() {
    keysDown.clear();  // the releases go elsewhere
    keysDownAtFocus.clear();
  });
  againButton.addEventListener('focus', function() { keysDownAtFocus = new Set(keysDown); });
  againButton.addEventListener('keydown', function(event) {
    if (event.repeat || keysDownAtFocus.has(keyOf(event))) event.preventDefault();
  });
  againButton.addEventListener('click', startAgain);

  // Answers in the address, each one line typed in for the user: separated
  // by commas (?answers=6,1,1.339,1.086,117.6) or by line ends, as in a
  // file (?answers=6%0A1%0A1.339%0A1.086%0A117.6), whose last line end
  // ends the last answer.
  function answersFromAddress() {
    var answers = new URLSearchParams(window.location.search).get('answers');
    if (answers === null) return [];
    return answers.replace(/(\r\n|\r|\n)$/, '').split(/\r\n|\r|\n|,/);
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
