# Orvanta build entry points.
#   make run    builds the editor and starts it
#   make editor builds the optimised editor alone (warnings as errors at -O2)
#   make test   installs the Debian packages, builds every test once under AddressSanitizer and
#               UndefinedBehaviorSanitizer and runs them (CI's one test build; make test-sanitize is the same)
#   make test-plain   the same tests in the optimised build (with the benchmarks built beside them)
#   make test-tsan   the concurrent suites under ThreadSanitizer (suppressions in Tests/tsan.supp)
#   make test-tsan-ci   CI's share of them (TSAN_CI_SUITES)
#   make fuzz   builds the libFuzzer targets with clang and runs each for FUZZ_SECONDS (default 60)
#   make bench  builds and runs the benchmarks side by side with their peers

BUILD_DIR    ?= build
SANITIZE_DIR ?= build-sanitize
TSAN_DIR     ?= build-tsan
FUZZ_DIR     ?= build-fuzz
FUZZ_SECONDS ?= 60
JOBS         ?= $(shell nproc)

export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := 1
# Test files are compiled with a precompiled header, which ccache caches only with this sloppiness: it may then
# overlook __DATE__ and __TIME__ (no file of ours uses them) and defines made inside the precompiled header (ours
# only includes GoogleTest and standard headers). A fresh clone built in a folder of the same name then compiles
# no test file again; without it every test file is compiled in every new build folder.
export CCACHE_SLOPPINESS := pch_defines,time_macros

.PHONY: deps configure build editor run test test-plain test-sanitize test-tsan test-tsan-ci fuzz bench clean

deps:
	scripts/install-deps

# The test builds (sanitizers, ThreadSanitizer, fuzzers) compile each module's and suite's files in batches
# (cmake/Modules.cmake, ORVANTA_UNITY_BUILD): on two cores that halves their cost. UNITY=OFF compiles every file on
# its own, as an incremental build wants. The optimised build (make build, editor, bench) is built file by file
# unless BUILD_UNITY=ON (CI's one-off editor build).
UNITY        ?= ON
BUILD_UNITY  ?= OFF

# Line tables (-g1) give stack traces and sanitizer reports their files and lines at a fraction of full debug
# information's size: with -g every test and tool executable carries hundreds of MB and the two test builds
# together outgrow the disk of a small CI machine.
DEBUG_INFO   ?= -g1

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" -DORVANTA_UNITY_BUILD=$(BUILD_UNITY)

configure: $(BUILD_DIR)/build.ninja

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

editor: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target orvanta

run: deps editor
	scripts/run-editor $(BUILD_DIR)

# The tests are built once, under the sanitizers: every test runs there, and a second, optimised build of them
# would double the cost of CI on a small machine. The optimised editor is built on its own (make editor) for the
# warnings that only -O2's analyses give.
test test-sanitize: deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DORVANTA_SANITIZE=ON -DORVANTA_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_DEBUG="$(DEBUG_INFO)" -DORVANTA_UNITY_BUILD=$(UNITY)
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions=$(CURDIR)/Tests/lsan.supp ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

test-plain: deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

# The suites whose code runs on several threads; the others run on one and gain nothing from TSan.
TSAN_SUITES := CommandBusTests PlatformCoreTests PlatformNetTests PlatformMediaTests PlatformAudioTests \
               MediaManagerTests RenderEngineTests OrvantaAPITests AIFeaturesTests CollaborationKitTests
# CI's share (`make test-tsan-ci`): the concurrent infrastructure (command bus, run loops and executors, sockets
# and servers, the audio render thread, collaboration sessions), whose build and run fit CI's budget on two cores
# beside the other steps. The media, rendering and engine suites (minutes of decoding and encoding under
# ThreadSanitizer, most of the engine to build) stay with `make test-tsan`.
TSAN_CI_SUITES := CommandBusTests PlatformCoreTests PlatformNetTests PlatformAudioTests CollaborationKitTests

test-tsan-ci: TSAN_SUITES := $(TSAN_CI_SUITES)
test-tsan test-tsan-ci: deps
	cmake -S . -B $(TSAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TSAN=ON -DORVANTA_BUILD_BENCH=OFF \
	  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 $(DEBUG_INFO) -DNDEBUG" -DORVANTA_UNITY_BUILD=$(UNITY)
	cmake --build $(TSAN_DIR) -j $(JOBS) --target $(TSAN_SUITES)
	TSAN_OPTIONS="suppressions=$(CURDIR)/Tests/tsan.supp halt_on_error=1 second_deadlock_stack=1" \
	  ctest --test-dir $(TSAN_DIR) --output-on-failure -j $(JOBS) -R '^($(subst $() ,|,$(strip $(TSAN_SUITES))))\.'

fuzz: deps
	cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
	  -DORVANTA_FUZZ=ON -DORVANTA_BUILD_TESTS=OFF -DORVANTA_BUILD_BENCH=OFF -DORVANTA_UNITY_BUILD=$(UNITY)
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	fuzz/run $(FUZZ_DIR) $(FUZZ_SECONDS)

bench: deps build
	bench/run-all $(BUILD_DIR)

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(TSAN_DIR) $(FUZZ_DIR)
