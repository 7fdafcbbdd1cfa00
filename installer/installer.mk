# The Windows installer: cross-built with MinGW-w64, checked by core tests and a wine run.
#   make installer PYTHON_INSTALLER=/path/python-3.15.2-amd64.exe   release build/Ustanovka-Tavlora.exe
#   make installer-test-build                                       test build with our stand-in Python
.PHONY: installer installer-test-build installer-core-tests

MINGW_CXX ?= x86_64-w64-mingw32-g++-posix
WINDRES ?= x86_64-w64-mingw32-windres
PY_INSTALLER_SIZE := 37694360
INST_OUT := build/installer
INST_SRC := $(wildcard installer/src/core/*.cpp) installer/src/win/main.cpp
INST_HDR := $(wildcard installer/src/core/*.h installer/src/win/*.h)
INST_CXXFLAGS := -std=c++17 -O2 -municode -static -s -Wall -Iinstaller/src/core -Iinstaller/src/win
INST_LIBS := -luser32 -lkernel32
# The contact telephone at the end of the banner's developer line: DEV_PHONE="+7 ..."
ifneq ($(DEV_PHONE),)
INST_CXXFLAGS += -DTVL_DEV_PHONE='"$(DEV_PHONE)"'
endif
INST_ICON := build/app.ico
STANDIN_FLAGS := -std=c++17 -O2 -municode -static -s

$(INST_ICON): kit/icon/make_icon.py
	python3 kit/icon/make_icon.py $@

# link-exe OUT_DIR EXE PYTHON: resources for this payload, then the program.
define link-exe
	mkdir -p $(1)
	python3 installer/payload.py $(1) installer/payload/app $(INST_ICON) $(3)
	cp $(INST_ICON) $(1)/app.ico
	cp installer/src/win/app.manifest $(1)/app.manifest
	$(WINDRES) --codepage=65001 -I$(1) -Iinstaller/src/win installer/src/win/app.rc -O coff -o $(1)/app.res
	$(MINGW_CXX) $(INST_CXXFLAGS) -o $(2) $(INST_SRC) $(1)/app.res $(INST_LIBS)
endef

# The release refuses before building anything unless it has the real Python installer.
ifneq ($(filter installer,$(MAKECMDGOALS)),)
ifeq ($(PYTHON_INSTALLER),)
$(error installer: the release carries the Python installer and it cannot be downloaded here; run \
  make installer PYTHON_INSTALLER=/path/python-3.15.2-amd64.exe)
endif
ifeq ($(wildcard $(PYTHON_INSTALLER)),)
$(error installer: $(PYTHON_INSTALLER) does not exist)
endif
PY_INSTALLER_HAS := $(shell stat -L -c %s '$(PYTHON_INSTALLER)')
ifneq ($(PY_INSTALLER_HAS),$(PY_INSTALLER_SIZE))
$(error installer: $(PYTHON_INSTALLER) has $(PY_INSTALLER_HAS) bytes; python-3.15.2-amd64.exe has $(PY_INSTALLER_SIZE) bytes)
endif
endif

installer: kit $(INST_ICON)
	$(call link-exe,$(INST_OUT)/release,build/Ustanovka-Tavlora.exe,$(PYTHON_INSTALLER))
	@echo "installer: build/Ustanovka-Tavlora.exe"

# The test build: the same program carrying our stand-in instead of the Python installer,
# the stand-ins the wine run needs, and the core tests.
INST_TEST := $(INST_OUT)/test
STANDINS := $(INST_TEST)/python-standin.exe $(INST_TEST)/powershell.exe $(INST_TEST)/answer.exe \
  $(INST_TEST)/rawcmd.exe

$(INST_TEST)/python-standin.exe: installer/tests/standins/python.cpp installer/tests/standins/common.h
	@mkdir -p $(@D)
	$(MINGW_CXX) $(STANDIN_FLAGS) -o $@ $<
$(INST_TEST)/%.exe: installer/tests/standins/%.cpp installer/tests/standins/common.h
	@mkdir -p $(@D)
	$(MINGW_CXX) $(STANDIN_FLAGS) -o $@ $< -luser32

$(INST_TEST)/Ustanovka-Tavlora.exe: $(INST_SRC) $(INST_HDR) installer/src/win/app.rc installer/src/win/app.manifest \
		installer/payload.py $(INST_ICON) $(INST_TEST)/python-standin.exe $(wildcard installer/payload/app/*)
	$(call link-exe,$(INST_TEST),$@,$(INST_TEST)/python-standin.exe)

installer-core-tests:
	cmake -S installer -B $(INST_OUT)/core -DCMAKE_BUILD_TYPE=Release >/dev/null
	$(MAKE) --no-print-directory -C $(INST_OUT)/core

installer-test-build: $(STANDINS) $(INST_TEST)/Ustanovka-Tavlora.exe installer-core-tests
