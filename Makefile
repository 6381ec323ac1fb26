# make run    build the program, then start the dialogue at the terminal
# make test   build everything, then run every test
# make bench  build and run the benchmarks
# make package   the .tar.gz in build/release, and the source package and the
#                .debs in build/deb (make deb)
# make deb       dpkg-buildpackage on a clean copy of the tree: the source
#                package and both .debs in build/deb, the tests run in the
#                package build (DEB_BUILD_OPTIONS=nocheck leaves them out)
# make debian/changelog  writes it again from CHANGELOG.md, the one changelog
# make install   cmake --install of the release build (PREFIX=/usr/local)
# make coverage  the line and branch coverage of recio and generator by every
#                test, in build/coverage (gcovr); make test-faults the full
#                fault-injection matrix (make test runs a seeded sample of it)
# make test-deb  lintian on the source package and both .debs, then install
#                them with dpkg, use them and remove them: changes the
#                machine, needs root
# make check-deb the same on the .debs already in build/deb (CI builds them
#                with make deb as an ordinary user, then runs this as root)
# make autopkgtest  debian/tests against the .debs of build/deb, installed on
#                this machine (autopkgtest's null runner): needs root
# make reproducible  every artifact built twice in different environments
#                and compared byte for byte (REPRODUCIBLE="debs page" for some)
# make windows       cross-build zarev.exe for 64-bit and 32-bit Windows
# make package-windows  a .zip for each Windows program in build/windows-*
# make test-windows  run the whole-program tests against the 64-bit zarev.exe under Wine
# make web       build/web/zarev.html (the page) and build/web/zarev.js (Node)
# make test-web  the whole-program tests against zarev.js under Node, then the
#                page in headless Chromium and Firefox against the native program
# make browser-modules  the page tests' npm packages in tests/browser/node_modules
.PHONY: all configure build run test sanitize test-sanitize bench windows windows-x64 windows-x86 \
	test-windows clean package install package-windows test-deb check-deb web test-web deb \
	autopkgtest reproducible browser-modules coverage test-faults

# Every build takes its time stamps from the newest release of CHANGELOG.md,
# as the package build takes them from debian/changelog (made from it): the
# same sources give the same bytes.
ifndef SOURCE_DATE_EPOCH
SOURCE_DATE_EPOCH := $(shell date -u -d "$$(sed -n 's/^\#\# [0-9.]* [^ ]* \([0-9-]*\)$$/\1/p' \
	CHANGELOG.md | head -n 1)" +%s)
endif
export SOURCE_DATE_EPOCH

all: build

configure:
	cmake --preset release >/dev/null

build: configure
	cmake --build --preset release

# The program alone: it needs no test tool.
run: configure
	cmake --build --preset release --target zarev
	./build/release/zarev

# A missing test tool is named before anything is built; a tool that only
# some tests use is named too, and those tests skip, saying so.
TEST_TOOLS = obabel:openbabel rsvg-convert:librsvg2-bin chromium:chromium man:man-db \
	strace:strace valgrind:valgrind pkg-config:pkgconf
test: configure
	@if [ -f build/release/missing-test-tools.txt ]; then \
	  cat build/release/missing-test-tools.txt >&2; exit 1; fi
	@absent=""; for entry in $(TEST_TOOLS); do \
	  command -v $${entry%%:*} >/dev/null || absent="$$absent $${entry%%:*} ($${entry##*:})"; \
	done; [ -z "$$absent" ] || echo "Not installed, so the tests that need them skip:$$absent (Debian packages)"
	cmake --build --preset release
	ctest --preset release

PREFIX ?= /usr/local

DEB_DIR = build/deb

package: build deb
	cmake --build --preset release --target package

deb:
	scripts/build-debs $(DEB_DIR)

debian/changelog: CHANGELOG.md debian/control cmake/debian_changelog.cmake
	cmake -DSOURCE=CHANGELOG.md -DCONTROL=debian/control -DOUTPUT=$@ \
	  -P cmake/debian_changelog.cmake

install: build
	cmake --install build/release --prefix $(PREFIX)

DEB_CHECKS = ZAREV_DEB_DIR=$(DEB_DIR) python3 tests/deb_system_test.py build/release/zarev
test-deb: build deb
	$(DEB_CHECKS)

check-deb: build
	$(DEB_CHECKS)

# The tests of debian/tests from the source package, against the .debs
# built from it (not built again), installed on this machine; removed again
# afterwards, so it refuses to run where either package is installed.
autopkgtest:
	@set -e; for p in zarev librecio-dev; do \
	  if dpkg-query -W -f='$${db:Status-Status}' $$p 2>/dev/null | grep -qx installed; then \
	    echo "$$p is installed on this machine: dpkg -r $$p first" >&2; exit 1; fi; \
	done; \
	status=0; autopkgtest $(DEB_DIR)/zarev_*.changes -- null \
	  || status=$$?; \
	dpkg -r zarev librecio-dev >/dev/null; exit $$status

REPRODUCIBLE ?= debs program page windows
reproducible:
	scripts/reproducible build/reproducible $(REPRODUCIBLE)

sanitize:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

test-sanitize: sanitize
	ctest --preset sanitize

# make coverage measures; make test is what passes or fails, so the
# failures of ctest here are shown but do not fail the target. A run under
# a file-size limit cannot write its counts: libgcov says so in
# build/coverage/gcov-errors.log, not on the standard error the tests
# check byte for byte. Counts of earlier runs are
# removed first; runs as an unprivileged user are counted too, the counts
# left writable to them. memory_test counts the program's allocations, and
# the counters' own at the end of a run would count with them: it runs in
# make test only. The fault-injection test runs its whole matrix here.
# Branches that exist only for exceptions the compiler
# assumes any call may throw, and branches that no source line holds, are
# left out (gcovr --exclude-throw-branches --exclude-unreachable-branches);
# the branches no test can reach are listed in doc/testing.md.
# A run that cannot write all its counts (under a file-size limit, or with
# a failure injected into libgcov's own calls at the end of a run) leaves a
# counts file half merged: a count derived from the others can then come
# out below zero, which gcovr cannot parse. It skips such a line
# (--gcov-ignore-parse-errors, with a warning); the figures move by a
# branch or two at most.
GCOVR_FILTER = --root . --object-directory build/coverage --filter 'recio/' --filter 'generator/' \
	--exclude-directories 'build/coverage/CMakeFiles/[0-9.]+' \
	--exclude-throw-branches --exclude-unreachable-branches --gcov-ignore-parse-errors
coverage:
	cmake --preset coverage >/dev/null
	cmake --build --preset coverage
	find build/coverage -name '*.gcda' -delete
	find build/coverage -name '*.gcno' -printf '%h\n' | sort -u | xargs chmod a+w
	rm -f build/coverage/gcov-errors.log
	(umask 0; GCOV_ERROR_FILE=$(CURDIR)/build/coverage/gcov-errors.log \
	  ZAREV_FAULTS=all ctest --preset coverage -E '^memory_test$$') || \
	  echo "== some tests failed under coverage (make test decides)"
	gcovr $(GCOVR_FILTER) --json build/coverage/coverage.json
	gcovr --add-tracefile build/coverage/coverage.json --root .
	gcovr --add-tracefile build/coverage/coverage.json --root . --branches --print-summary

# Every system call of a whole run failed in turn with every error it can
# meet, in every setting of the run (make test runs a sample).
test-faults: build
	ZAREV_FAULTS=all python3 tests/fault_injection_test.py build/release/zarev

bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	for b in build/bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

windows: windows-x64 windows-x86

windows-x64 windows-x86:
	cmake --preset $@ >/dev/null
	cmake --build --preset $@

package-windows: windows
	for p in windows-x64 windows-x86; do cmake --build --preset $$p --target package || exit 1; done

# Wine from Debian's wine64 package; its own prefix under build/, created on
# the first run. A persistent wine server and a first program whose output
# goes nowhere start Wine's background processes once: started by a test
# run, they would hold its output pipes open to the end.
WINE ?= $(firstword $(wildcard /usr/lib/wine/wine64) wine64)
WINESERVER ?= $(firstword $(wildcard /usr/lib/wine/wineserver64) wineserver)
WINE_PREFIX = $(CURDIR)/build/wine-prefix

test-windows: windows-x64
	@set -e; mkdir -p $(WINE_PREFIX); \
	export WINEPREFIX=$(WINE_PREFIX) WINEDEBUG=-all ZAREV_LAUNCHER=$(WINE); \
	$(WINESERVER) -p; trap '$(WINESERVER) -k' EXIT; \
	$(WINE) wineboot --init </dev/null >/dev/null 2>&1; \
	failed=0; \
	for t in tests/*_test.py; do \
	  echo "== $$t under Wine"; \
	  python3 tests/hermetic.py -- python3 $$t build/windows-x64/zarev.exe || failed=1; \
	done; \
	exit $$failed

# Debian's emscripten; its JavaScript post-processing finds Debian's acorn
# through NODE_PATH, which the web presets set.
web:
	cmake --preset web >/dev/null
	cmake --build --preset web

# The page tests' npm packages, as tests/browser/package-lock.json pins
# them: axe-core for the accessibility audit, puppeteer-core to drive
# Firefox. Neither downloads a browser.
BROWSER_MODULES = tests/browser/node_modules/.package-lock.json
browser-modules: $(BROWSER_MODULES)
$(BROWSER_MODULES): tests/browser/package.json tests/browser/package-lock.json
	cd tests/browser && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund

test-web: web build $(BROWSER_MODULES)
	@set -e; failed=0; \
	for t in tests/*_test.py; do \
	  echo "== $$t under Node"; \
	  ZAREV_LAUNCHER=node python3 tests/hermetic.py -- python3 $$t build/web/zarev.js || failed=1; \
	done; \
	echo "== the page in Chromium and Firefox"; \
	python3 tests/hermetic.py -- python3 tests/browser/page_test.py build/release/zarev \
	  build/web/zarev.html || failed=1; \
	exit $$failed

# make fuzz   build the libFuzzer targets with clang and run each for
#             FUZZ_SECONDS seconds (make fuzz FUZZ_SECONDS=60).
# Each target with its longest input, one after the other, each a single
# fuzzing process (no -jobs: that would fork and log to fuzz-N.log in the
# current directory). The committed seeds in fuzz/corpus are only read; what
# a run finds goes to build/fuzz/corpus, kept between runs.
FUZZ_SECONDS ?= 30
FUZZ_TARGETS = fuzz_reader:4096 fuzz_conversion:512 fuzz_fields:16 fuzz_format:1024
FUZZ_FLAGS = -fsanitize=address,undefined,fuzzer-no-link -fno-sanitize-recover=all

.PHONY: fuzz
fuzz:
	CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DZAREV_FUZZ=ON -DZAREV_TESTS=OFF \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS="$(FUZZ_FLAGS)" >/dev/null
	cmake --build build/fuzz -j2
	mkdir -p build/fuzz/artifacts
	for entry in $(FUZZ_TARGETS); do \
	  target=$${entry%%:*}; length=$${entry##*:}; \
	  mkdir -p build/fuzz/corpus/$$target; \
	  echo "== $$target"; \
	  ./build/fuzz/fuzz/$$target build/fuzz/corpus/$$target fuzz/corpus/$$target \
	    -max_total_time=$(FUZZ_SECONDS) -max_len=$$length -timeout=20 -print_final_stats=1 \
	    -artifact_prefix=build/fuzz/artifacts/$$target- \
	    2>build/fuzz/$$target.log || { tail -n 60 build/fuzz/$$target.log; exit 1; }; \
	  grep -E '^(Done|#[0-9]+ +DONE)|stat::(number_of_executed_units|average_exec_per_sec)' \
	    build/fuzz/$$target.log || true; \
	done

# make test-i686  the 32-bit x86 Linux build (static, SSE2 doubles as in the
#                 32-bit Windows program) with every test under qemu-i386-static
.PHONY: i686 test-i686
i686:
	cmake --preset i686 >/dev/null
	cmake --build --preset i686

test-i686: i686
	ctest --preset i686

clean:
	rm -rf build
