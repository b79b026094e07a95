#!/bin/sh
# Doxygen input filter: the headers document their declarations with plain line comments, in
# the classic headers' style; this shows them to Doxygen as documentation. A comment block
# directly above a declaration documents it, and a comment after a member on its line documents
# that member. A header's opening block documents the file, and its class too when it begins
# with the class's name ("AFXApp: the base of ...").
exec awk '
  NR == 1 && /^\/\/ [A-Za-z_]+: / {
    name = $2; sub(/:$/, "", name)
    print "/// @class " name; sub(/^\/\//, "///"); print; next
  }
  NR == 1 && /^\/\/ / { print "/// @file"; sub(/^\/\//, "///"); print; next }
  /^[ \t]*\/\/( |$)/ { sub(/\/\//, "///"); print; next }
  /[;,{][ \t]*\/\/ / { sub(/[ \t]*\/\/ /, " ///< "); print; next }
  { print }' "$1"
