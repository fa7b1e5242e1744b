#!/bin/bash
# The man page reads without a warning: groff with every warning on, and mandoc's lint when it
# is there.
#   man_page_test.sh PAGE
set -u
PAGE=${1:?usage: $0 PAGE}
status=0
warnings=$(groff -ww -z -man -t "$PAGE" 2>&1)
if [ -n "$warnings" ]; then echo "groff: $warnings"; status=1; fi
if command -v mandoc >/dev/null; then
    if ! mandoc -T lint -W warning "$PAGE"; then status=1; fi
fi
# Nothing left for the build to fill in.
if grep -n '@[A-Z_]*@' "$PAGE"; then echo "unfilled names in $PAGE"; status=1; fi
[ "$status" -eq 0 ] && echo "the man page is clean"
exit "$status"
