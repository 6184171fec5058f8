#!/bin/sh
# Runs the ANTLR 3 tool, dropping its "warning(24)" template notes: the packaged C target
# templates look up attributes that grammars without scopes or return values lack, and the
# tool reports each lookup. Every other line and the exit status pass through.
log=$(mktemp)
"$@" >"$log" 2>&1
status=$?
grep -v '^warning(24):  template error' "$log" >&2
rm -f "$log"
exit $status
