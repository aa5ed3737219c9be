# For tools that build engines with make (testing frameworks run
# `make EXE=<path>` at the repository root, then `<path> bench`).
# A thin layer over the CMake build: the Release build of scripts/run.sh
# (profile-guided, tuned for this machine), written to EXE.
#   make [EXE=path] [JOBS=n]    build, then copy the engine to EXE
#   make clean                  remove the build folder
EXE ?= vendolino
JOBS ?= $(or $(VENDOLINO_JOBS),$(shell nproc))
BUILD_DIR ?= build-make

.PHONY: all clean
all:
	scripts/release_build.sh $(BUILD_DIR) $(JOBS) vendolino
	cp $(BUILD_DIR)/vendolino $(EXE)

clean:
	rm -rf $(BUILD_DIR)
