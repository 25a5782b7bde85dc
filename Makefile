.PHONY: run test setup build bench

run: build
	scripts/run

test: build
	scripts/test

setup:
	scripts/setup

build: setup
	scripts/build

bench: build
	for b in build/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then QT_QPA_PLATFORM=offscreen "$$b" || exit 1; fi; \
	done
