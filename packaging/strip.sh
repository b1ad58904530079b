#!/bin/sh
# Strips an installed program as Debian's packaging does: symbols, and the compilers' .comment and .note
# sections.
exec strip --remove-section=.comment --remove-section=.note "$@"
