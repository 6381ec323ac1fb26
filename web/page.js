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
  var againButton = document.getElementById('again');
  var editForm = document.getElementById('edit');
  var editAnswers = document.getElementById('edit-answers');
  var kept = document.getElementById('kept');
  var keptRuns = document.getElementById('kept-runs');

  var encoder = new TextEncoder();
  var decoder = new TextDecoder();

  // Thrown by the read when every typed line has been read: the program
  // would wait here for the user.
  var WAITING = {waiting: true};

  var REPORT_MARK = encoder.encode('*ERR* ');
  // The line of an error box that says why an answer was refused.
  var REFUSAL_MARK = encoder.encode('     *** Error *** ');
  var SVG_NAMESPACE = 'http://www.w3.org/2000/svg';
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
  var finished = null;  // the complete run on screen: {outcome, number}
  var runsFinished = 0;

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
  // reading when the report came (null when it came at no read), the
  // answer an error box refused last, when the program asks again for it
  // (its box's line and the reading), the lines the program read, each
  // without its line end, and the last reading of each question, in the
  // order they were first asked.
  function run(args, lines) {
    var given = lines.length;
    var screen = {bytes: new Uint8Array(4096), length: 0};
    var reports = [];
    var refusal = null;
    var readings = [];  // the last reading of each question
    var byQuestion = {};  // where each question's stands in readings
    var next = 0;  // the line to hand over next
    var line = null;  // the line being handed over, in pieces of a read each
    var offset = 0;
    var reading = null;  // the question being answered and its lines so far
    var answered = null;  // the reading before the last write
    var host = {
      'environment': {},
      'kind': function() { return 0; },  // a terminal, all three
      'read': function(descriptor, bytes) {
        if (descriptor !== 0) throw {code: 'EBADF'};
        if (line === null) {
          if (next === given) throw WAITING;
          var text = lines[next++];
          if (reading === null) {
            reading = {question: openLine(screen), answer: []};
            if (!byQuestion.hasOwnProperty(reading.question)) {
              byQuestion[reading.question] = readings.length;
            }
            readings[byQuestion[reading.question]] = reading;
          }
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
        if (reading !== null) answered = reading;
        reading = null;
        if (startsWith(bytes, REFUSAL_MARK)) {
          refusal = {line: decoder.decode(bytes).trim(), reading: answered};
        }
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
      var read = lines.slice(0, next).map(function(text) { return text.slice(0, -1); });
      return {screen: screen.bytes.subarray(0, screen.length), status: status, files: files,
              reports: reports, lines: given, answers: read, readings: readings,
              refused: refusal !== null && refusal.reading === answered && reading === null ?
                  refusal : null};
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
  // An answer refused by an error box, by the box's line.
  var REFUSED_ANSWERS = {
    '*** Error *** Atomic Number(Z) (1 < Z < 94) ***':
        'gives no atomic number from 1 to 94 (both included)',
    '*** Error *** B-A-B ( 0 deg.< Angle < 180 deg.)':
        'gives no angle between 0 and 180 degrees (both excluded)',
  };

  // A sentence is a list of parts: texts of the page's own, and answers
  // ({answer: text}), which are shown in quotes, cut after QUOTED_LENGTH
  // characters, and set apart from the text around them, so that the
  // direction of their characters (a right-to-left mark) stays theirs.
  function quoted(text) {
    var chars = Array.from(text);
    return {answer: chars.length > QUOTED_LENGTH ?
        chars.slice(0, QUOTED_LENGTH).join('') + '…' : text};
  }

  function answerOf(reading) {
    return reading.answer.map(function(text) { return text.trim(); })
        .filter(function(text) { return text !== ''; }).join(' ');
  }

  function appendParts(element, parts) {
    parts.forEach(function(part) {
      if (typeof part === 'string') {
        element.append(part);
        return;
      }
      var isolated = document.createElement('bdi');
      isolated.textContent = part.answer;
      element.append('“', isolated, '”');
    });
  }

  function explain(report) {
    var fields = /^\*ERR\* (\S+) (.*)$/.exec(report.line) || ['', '', report.line];
    var identifier = fields[1];
    var reading = report.reading;
    if (reading !== null && WRONG_ANSWERS.hasOwnProperty(identifier)) {
      return ['Your answer ', quoted(answerOf(reading)), ' to “' + reading.question + '” ' +
          WRONG_ANSWERS[identifier] + START_AGAIN];
    }
    if (report.line === '*ERR* IO-09 system file error - end of file') {
      return ['The input ended before the program had its answer' +
          (reading === null ? '' : ' to “' + reading.question + '”') + START_AGAIN];
    }
    if (identifier === 'IO-09') {
      return ['The program could not use its console or one of its files (' +
          fields[2].replace(/^system file error - /, '') + ')' + START_AGAIN];
    }
    if (identifier === 'MO-02') return ['The program ran out of memory' + START_AGAIN];
    return ['The program reported ', quoted(report.line), START_AGAIN];
  }

  // The sentence for an answer that an error box refused, the program
  // asking the same question again.
  function explainRefusal(refusal) {
    var why = REFUSED_ANSWERS[refusal.line] || 'was refused (“' + refusal.line + '”)';
    return ['Your answer ', quoted(answerOf(refusal.reading)), ' to “' +
        refusal.reading.question + '” ' + why + ', so the program asks again and waits ' +
        'for your answer.'];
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
  // waiting, complete, report or failed, how many lines the run shown
  // was given, and whether a run is still to come.
  function setState(state, lines) {
    document.body.dataset.state = state;
    document.body.dataset.lines = String(lines);
  }

  function setRunning(running) { document.body.dataset.running = running ? 'yes' : 'no'; }

  // The address carries the answers of the run on screen, so that it
  // opens that run again: separated by commas, or by line ends when an
  // answer holds a comma.
  function showInAddress(answers) {
    var address = new URL(window.location.href);
    if (answers.length === 0) {
      address.searchParams.delete('answers');
    } else if (answers.every(function(answer) { return answer.indexOf(',') < 0; })) {
      address.searchParams.set('answers', answers.join(','));
    } else {
      address.searchParams.set('answers', answers.join('\n') + '\n');
    }
    if (address.href === window.location.href) return;
    try {
      history.replaceState(history.state, '', address.href);
    } catch (e) {
      // a browser that keeps the address of a file as it is
    }
  }

  // The console's lines go in blocks that the browser lays out only when
  // they come into view, so that thousands of answers in the address show
  // at once. Out of view a block is taken to be as wide as its longest
  // line in the console's monospaced font.
  function showConsole(text) {
    var blocks = document.createDocumentFragment();
    for (var start = 0; start < text.length;) {
      var end = start;
      var lines = 0;
      var longest = 0;
      while (lines < CONSOLE_BLOCK_LINES && end < text.length) {
        var lineEnd = text.indexOf('\n', end);
        var next = lineEnd < 0 ? text.length : lineEnd + 1;
        longest = Math.max(longest, next - end);
        end = next;
        ++lines;
      }
      var block = document.createElement('span');
      block.className = 'block';
      block.style.containIntrinsicInlineSize = 'auto ' + longest + 'ch';
      block.style.containIntrinsicBlockSize = 'auto ' + lines * CONSOLE_LINE_HEIGHT + 'em';
      block.textContent = text.slice(start, end);
      blocks.appendChild(block);
      start = end;
    }
    consoleView.replaceChildren(blocks);
    consoleView.scrollTop = consoleView.scrollHeight;
  }

  // What the program's drawing says of itself: its title (the formula and
  // the typed values) and description (the elements, the bonds, the
  // geometry of the notes), and each atom (a group marked data-atom, with
  // a title: its name and coordinates, around its circle) with its place
  // on the canvas as fractions of the canvas.
  function readDrawing(bytes) {
    var drawing = {title: '', description: '', atoms: []};
    var svg = new DOMParser().parseFromString(decoder.decode(bytes), 'image/svg+xml')
        .documentElement;
    if (svg.namespaceURI !== SVG_NAMESPACE || svg.localName !== 'svg') return drawing;
    var box = (svg.getAttribute('viewBox') || '').trim().split(/[\s,]+/).map(Number);
    if (box.length !== 4 || !box.every(isFinite) || box[2] <= 0 || box[3] <= 0) {
      box = [0, 0, Number(svg.getAttribute('width')), Number(svg.getAttribute('height'))];
    }
    function childText(element, name) {
      for (var child = element.firstElementChild; child; child = child.nextElementSibling) {
        if (child.localName === name) return child.textContent.trim();
      }
      return '';
    }
    drawing.title = childText(svg, 'title');
    drawing.description = childText(svg, 'desc');
    svg.querySelectorAll('[data-atom]').forEach(function(atom) {
      var name = childText(atom, 'title');
      var circle = atom.querySelector('circle');
      if (name === '' || !circle) return;
      var x = Number(circle.getAttribute('cx'));
      var y = Number(circle.getAttribute('cy'));
      var r = Number(circle.getAttribute('r'));
      if (!isFinite(x + y + r) || !(box[2] > 0 && box[3] > 0)) return;
      drawing.atoms.push({name: name, left: (x - r - box[0]) / box[2],
                          top: (y - r - box[1]) / box[3], width: 2 * r / box[2],
                          height: 2 * r / box[3]});
    });
    return drawing;
  }

  // The picture's text alternative: the drawing's own title and
  // description.
  function describe(drawing) {
    var text = drawing.title || 'The molecule as the program draws it';
    return drawing.description ? text + '. ' + drawing.description : text;
  }

  var ATOM_HINT = 'Point at an atom, or reach it with Tab, to see its coordinates.';

  // Where a number of the canvas (0 to 1 across or down) stands inside
  // the picture's 1-px edge.
  function onCanvas(fraction) { return 'calc(1px + (100% - 2px) * ' + fraction + ')'; }

  // The molecule and the files of a complete run: on screen (withIds,
  // for the elements that stand for the run on screen) or kept.
  function buildResult(outcome, withIds) {
    var content = document.createDocumentFragment();
    var svg = outcome.files[SVG_NAME];
    if (svg) {
      var drawing = readDrawing(svg);
      var part = document.createElement('div');
      part.className = 'drawing';
      var frame = document.createElement('div');
      frame.className = 'frame';
      frame.setAttribute('role', 'group');
      frame.setAttribute('aria-label', 'The picture');
      frame.tabIndex = 0;
      var canvas = document.createElement('div');
      canvas.className = 'canvas';
      var picture = document.createElement('img');
      picture.width = 640;
      picture.height = 480;
      picture.alt = describe(drawing);
      picture.src = 'data:image/svg+xml;base64,' + base64(svg);
      canvas.appendChild(picture);
      var info = document.createElement('p');
      info.className = 'atom-info';
      info.textContent = ATOM_HINT;
      // The atom under the pointer, else the one with the focus.
      var pointed = null;
      var focused = null;
      function showAtom() { info.textContent = (pointed || focused || {name: ATOM_HINT}).name; }
      drawing.atoms.forEach(function(atom) {
        var marker = document.createElement('span');
        marker.className = 'atom';
        marker.tabIndex = 0;
        marker.setAttribute('role', 'img');
        marker.setAttribute('aria-label', atom.name);
        marker.style.left = onCanvas(atom.left);
        marker.style.top = onCanvas(atom.top);
        marker.style.width = 'calc((100% - 2px) * ' + atom.width + ')';
        marker.style.height = 'calc((100% - 2px) * ' + atom.height + ')';
        marker.addEventListener('mouseenter', function() { pointed = atom; showAtom(); });
        marker.addEventListener('mouseleave', function() {
          if (pointed === atom) pointed = null;
          showAtom();
        });
        marker.addEventListener('focus', function() { focused = atom; showAtom(); });
        marker.addEventListener('blur', function() {
          if (focused === atom) focused = null;
          showAtom();
        });
        canvas.appendChild(marker);
      });
      frame.appendChild(canvas);
      var slide = document.createElement('p');
      slide.className = 'slide';
      slide.textContent = 'Slide the picture sideways to see all of it.';
      part.append(frame, slide, info);
      if (withIds) {
        part.id = 'drawing';
        frame.id = 'frame';
        picture.id = 'picture';
      }
      content.appendChild(part);
    }
    var links = document.createElement('p');
    links.className = 'downloads';
    DOWNLOADS.forEach(function(entry) {
      var bytes = outcome.files[entry.file];
      if (!bytes) return;
      var link = document.createElement('a');
      if (withIds) link.id = entry.id;
      link.download = entry.file;
      link.href = 'data:application/octet-stream;base64,' + base64(bytes);
      link.textContent = 'Download ' + entry.file;
      links.appendChild(link);
    });
    if (withIds) links.id = 'downloads';
    content.appendChild(links);
    return content;
  }

  // The complete run on screen goes to the list of earlier runs, newest
  // first, where it stays until the user removes it.
  function keepFinished() {
    if (finished === null) return;
    var item = document.createElement('li');
    var article = document.createElement('article');
    var heading = document.createElement('h3');
    heading.id = 'kept-run-' + finished.number;
    heading.append('Run ' + finished.number + ', from the answers ');
    lastAnswers(finished.outcome).forEach(function(entry, index) {
      if (index > 0) heading.append(', ');
      appendParts(heading, [quoted(entry.answer)]);
    });
    article.setAttribute('aria-labelledby', heading.id);
    var remove = document.createElement('button');
    remove.type = 'button';
    remove.className = 'remove';
    remove.textContent = 'Remove run ' + finished.number;
    remove.addEventListener('click', function() {
      var neighbour = item.nextElementSibling || item.previousElementSibling;
      item.remove();
      if (neighbour) {
        neighbour.querySelector('.remove').focus();
      } else {
        kept.hidden = true;
        (againButton.hidden ? answerField : againButton).focus();
      }
    });
    article.append(heading, buildResult(finished.outcome, false), remove);
    item.appendChild(article);
    keptRuns.insertBefore(item, keptRuns.firstChild);
    kept.hidden = false;
    finished = null;
  }

  // The last answer to each question the run asked, in the order they
  // were asked: the values it took, or the one it stopped at.
  function lastAnswers(outcome) {
    return outcome.readings.map(function(reading) {
      return {question: reading.question, answer: answerOf(reading)};
    });
  }

  // After a run, its answers can be changed in place and run again: one
  // field for each question asked.
  function showAnswers(outcome) {
    editAnswers.textContent = '';
    var answers = lastAnswers(outcome);
    answers.forEach(function(entry, index) {
      var item = document.createElement('li');
      var label = document.createElement('label');
      var field = document.createElement('input');
      field.id = 'edit-' + (index + 1);
      field.type = 'text';
      field.autocomplete = 'off';
      field.spellcheck = false;
      field.setAttribute('autocapitalize', 'off');
      field.value = entry.answer;
      label.htmlFor = field.id;
      label.textContent = entry.question;
      item.append(label, field);
      editAnswers.appendChild(item);
    });
    editForm.hidden = answers.length === 0;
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
    showInAddress(outcome.answers);
    statusLine.textContent = '';
    if (outcome.status === null) {
      appendParts(statusLine, outcome.refused !== null ? explainRefusal(outcome.refused) :
          ['The program waits for your answer.']);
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
      statusLine.append('The run is complete: ', toResult, ' are ready, each file byte for ' +
                        'byte as the program wrote it. Press Start again for a new run, or ' +
                        'change an answer below and run again.');
      result.replaceChildren(buildResult(outcome, true));
      result.hidden = false;
      finished = {outcome: outcome, number: ++runsFinished};
    } else {
      var sentences = [];
      outcome.reports.forEach(function(report, index) {
        if (index > 0) sentences.push(' ');
        sentences = sentences.concat(explain(report));
      });
      appendParts(statusLine, sentences.length > 0 ? sentences :
          ['The run ended with a report and offers no files; Start again begins a new run.']);
    }
    showAnswers(outcome);
    againButton.hidden = false;
    againButton.focus();
  }

  function fail(error) {
    setState('failed', typed.length);
    setRunning(false);
    setWaiting(false);
    statusLine.textContent = 'The program could not run in this browser: ' + error;
  }

  // Queues a run of every line typed by the time it starts: lines entered
  // while one run goes on are taken together by the next.
  function requestRun() {
    if (runRequested) return;
    runRequested = true;
    setRunning(true);
    queue = queue.then(function() {
      runRequested = false;
      if (ended) return;
      return run(programArguments, typed).then(show);
    }).then(function() {
      if (!runRequested) setRunning(false);
    }).catch(fail);
  }

  // One more line for the program, then the run that takes it.
  function enter(text) {
    if (ended) return;
    typed.push(text + '\n');
    requestRun();
  }

  // A new run, of the lines given (none: the user types them); the run
  // on screen, when complete, is kept.
  function startAgain(lines) {
    keepFinished();
    ended = false;
    typed = lines.map(function(text) { return text + '\n'; });
    result.hidden = true;
    result.textContent = '';
    editForm.hidden = true;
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

  // Lines pasted into the answer field are typed one by one, as at a
  // terminal: each that ends with a line end is entered, the rest stays
  // in the field for its Enter.
  function typePasted(event) {
    var text = event.clipboardData ? event.clipboardData.getData('text/plain') : '';
    if (answerField.disabled || !/[\r\n]/.test(text)) return;
    event.preventDefault();
    var value = answerField.value;
    var lines = (value.slice(0, answerField.selectionStart) + text +
                 value.slice(answerField.selectionEnd)).split(/\r\n|\r|\n/);
    answerField.value = lines.pop();
    lines.forEach(enter);
  }
  answerField.addEventListener('paste', typePasted);

  answerField.addEventListener('keydown', function(event) {
    if (event.key === 'Escape' && answerField.value !== '') {
      event.preventDefault();
      answerField.value = '';
    }
  });

  editForm.addEventListener('submit', function(event) {
    event.preventDefault();
    var fields = editAnswers.querySelectorAll('input');
    startAgain(Array.prototype.map.call(fields, function(field) { return field.value; }));
  });

  // Start again begins a new run, so it takes only a key pressed for it:
  // not the auto-repeat of an Enter held down on the last answer (the
  // focus moves here as the run ends), nor a key that was already down
  // when it took the focus, however the system flags its repeats. A click
  // always counts. A run that completed stays on the page either way.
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
  againButton.addEventListener('click', function() { startAgain([]); });

  // Answers in the address, each one line typed in for the user: separated
  // by line ends, as in a file (?answers=6%0A1%0A1.339%0A1.086%0A117.6),
  // whose last line end ends the last answer, or else by commas
  // (?answers=6,1,1.339,1.086,117.6).
  function answersFromAddress() {
    var answers = new URLSearchParams(window.location.search).get('answers');
    if (answers === null) return [];
    var lineEnd = /\r\n|\r|\n/;
    if (!lineEnd.test(answers)) return answers.split(',');
    return answers.replace(/(\r\n|\r|\n)$/, '').split(lineEnd);
  }

  WebAssembly.compile(decodeBase64(ZAREV_WASM)).then(function(module) {
    compiled = module;
    // The picture comes from the program when it can draw one.
    return run(['--help'], []);
  }).then(function(help) {
    if (decoder.decode(help.screen).indexOf('--svg') >= 0) {
      programArguments = programArguments.concat(['--svg', SVG_NAME]);
    }
    startAgain(answersFromAddress());
  }).catch(fail);
})();
