.PHONY: run test test-sanitize setup build bench fuzz soak

run: build
	scripts/run

test: build
	scripts/test

setup:
	scripts/setup

build: setup
	scripts/build

# The suite again, built with AddressSanitizer and UBSan in build-sanitize; any report fails.
test-sanitize: setup
	scripts/test-sanitize

bench: build
	for b in build/bench_*; do \
	  if [ -f "$$b" ] && [ -x "$$b" ]; then QT_QPA_PLATFORM=offscreen "$$b" || exit 1; fi; \
	done

# The peer-message fuzz tests, longer than in the suite; WB_FUZZ_SEED picks another sequence.
fuzz: build
	QT_QPA_PLATFORM=offscreen WB_FUZZ_ITERATIONS=$${WB_FUZZ_ITERATIONS:-1000000} \
	  WB_FUZZ_BOARD_ITERATIONS=$${WB_FUZZ_BOARD_ITERATIONS:-10000} \
	  build/wbtests --gtest_filter='RemoteMessageFuzz*'

# The session simulation over more seeds and steps than in the suite: WB_SIM_SEEDS seeds from
# WB_SIM_FIRST_SEED, WB_SIM_OPERATIONS steps each; it runs every seed, prints each failing one
# and fails at the end with their list.
soak: build
	QT_QPA_PLATFORM=offscreen WB_SIM_SEEDS=$${WB_SIM_SEEDS:-50} \
	  WB_SIM_FIRST_SEED=$${WB_SIM_FIRST_SEED:-100} WB_SIM_OPERATIONS=$${WB_SIM_OPERATIONS:-60} \
	  build/wbtests --gtest_filter='SessionSimulationTest.Soak'
