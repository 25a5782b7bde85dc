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
	for b in build/bench_*; do [ -x "$$b" ] && QT_QPA_PLATFORM=offscreen "$$b"; done
