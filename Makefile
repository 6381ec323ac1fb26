# make run    build, then start the dialogue at the terminal
# make test   build, then run every test
# make bench  build and run the benchmarks
.PHONY: all build run test sanitize test-sanitize bench clean

all: build

build:
	cmake --preset release >/dev/null
	cmake --build --preset release

run: build
	./build/release/zarev

test: build
	ctest --preset release

sanitize:
	cmake --preset sanitize >/dev/null
	cmake --build --preset sanitize

test-sanitize: sanitize
	ctest --preset sanitize

bench:
	cmake --preset bench >/dev/null
	cmake --build --preset bench
	for b in build/bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

clean:
	rm -rf build
