# Тавлора: run · test · page · kit · installer · bench
EDITION ?= games
PORT ?= 8082
KIT_SMALL := start.bat start.command razreshit-v-brandmauere.bat README.txt LICENZIYA.txt

.PHONY: run test deps page kit bench
.DEFAULT_GOAL := run

deps:
	tools/deps.sh

node_modules/.tvl-lock: package-lock.json
	tools/deps.sh

page: node_modules/.tvl-lock
	node kit/app/build.mjs --edition $(EDITION)

# The carried kit: what the installer carries and the page's hall-kit archive holds.
kit: page
	mkdir -p build/kit installer/payload/app
	python3 kit/icon/make_icon.py build/app.ico
	cp build/app.ico installer/payload/
	cp kit/server/server.py build/kit/
	@for f in $(KIT_SMALL); do \
	  if [ -f kit/$$f ]; then cp kit/$$f build/kit/; else echo "kit: kit/$$f not written yet"; fi; done
	@if [ -f build/template/shablon-zayavki.xlsx ]; then cp build/template/shablon-zayavki.xlsx build/kit/; fi
	cp build/kit/* installer/payload/app/

run: kit
	python3 build/kit/server.py $(PORT)

test:
	tools/deps.sh
	$(MAKE) --no-print-directory kit
	-@$(MAKE) --no-print-directory installer-test-build
	tools/test.sh

bench: kit
	@for b in bench/*.py; do [ -f "$$b" ] && python3 "$$b"; done; \
	 for b in bench/*.mjs; do [ -f "$$b" ] && node "$$b"; done; true

# The installer's own rules (installer, installer-test-build).
-include installer/installer.mk
installer-test-build:
