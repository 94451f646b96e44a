#!/usr/bin/env bash
# The Linux installation, checked in a scratch folder:
#
#   install_test.sh setup      BUILD STAGE   cmake --install BUILD into STAGE (prefix /usr)
#   install_test.sh files      BUILD STAGE   exactly the files expected, the icons real PNG and SVG
#   install_test.sh desktop    BUILD STAGE   desktop entry and metainfo validated and in step
#   install_test.sh manuals    BUILD STAGE   manual pages formatted without a warning, every option told
#   install_test.sh completion BUILD STAGE   the bash completion's answers in a demo installation
#
# The environment names TOVREL_APP_ID, TOVREL_VERSION, TOVREL_WINDOW (1 when
# the window is built) and TOVREL_MKDEMO (the demo generator).
set -euo pipefail
export LC_ALL=C  # one sort order
check=$1
build=$2
stage=$3
prefix=$stage/usr
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect WHAT EXPECTED ACTUAL
expect() {
  [ "$2" == "$3" ] || fail "$1: expected [$2], got [$3]"
}

case $check in
setup)
  rm -rf "$stage"
  DESTDIR=$stage cmake --install "$build" --prefix /usr >/dev/null
  ;;

files)
  expected=(
    usr/bin/tovrel-cli
    usr/share/bash-completion/completions/tovrel-cli
    usr/share/doc/tovrel/BENCHMARKS.md
    usr/share/doc/tovrel/README.md
    usr/share/doc/tovrel/Tovrel.ini.example
    usr/share/doc/tovrel/changelog.gz
    usr/share/doc/tovrel/copyright
    usr/share/doc/tovrel/frame-circle2.png
    usr/share/doc/tovrel/frame-letter_T.png
    usr/share/doc/tovrel/gallery.png
    usr/share/doc/tovrel/guide.md
    usr/share/doc/tovrel/outputs.md
    usr/share/doc/tovrel/pictures/first-run-wine.png
    usr/share/doc/tovrel/pictures/first-run.png
    usr/share/doc/tovrel/pictures/window-wine.png
    usr/share/doc/tovrel/png-and-sheets.md
    usr/share/doc/tovrel/sheet-letters.json
    usr/share/doc/tovrel/sheet-letters.png
    usr/share/doc/tovrel/the-way-back.md
    usr/share/doc/tovrel/window.png
    usr/share/doc/tovrel/windows.txt
    usr/share/man/man1/tovrel-cli.1.gz
  )
  if [ "$TOVREL_WINDOW" = 1 ]; then
    expected+=(
      usr/bin/tovrel
      "usr/share/applications/$TOVREL_APP_ID.desktop"
      "usr/share/metainfo/$TOVREL_APP_ID.metainfo.xml"
      usr/share/man/man1/tovrel.1.gz
      usr/share/icons/hicolor/scalable/apps/tovrel.svg
    )
    for size in 48 64 128 256; do expected+=("usr/share/icons/hicolor/${size}x$size/apps/tovrel.png"); done
  fi
  expect "installed files" "$(printf '%s\n' "${expected[@]}" | sort)" "$(cd "$stage" && find . -type f | sed 's|^\./||' | sort)"
  for program in tovrel-cli tovrel; do
    [ -e "$prefix/bin/$program" ] || continue
    [ -x "$prefix/bin/$program" ] || fail "$program is not executable"
  done
  expect "installed tovrel-cli --version" "tovrel-cli $TOVREL_VERSION" "$("$prefix/bin/tovrel-cli" --version)"
  # Every relative link of the installed documents leads to an installed file.
  doc=$prefix/share/doc/tovrel
  for page in "$doc"/*.md; do
    for link in $(grep -o -E '\]\([^)#[:space:]]+' "$page" | cut -c3- | grep -v -E '^[a-z]+:' | sort -u); do
      [ -f "$doc/$link" ] || fail "$(basename "$page") links to $link, which is not installed"
    done
  done
  # The changelog names this version; the copyright file is machine-readable.
  expect "changelog's first line" "tovrel ($TOVREL_VERSION) unstable; urgency=medium" "$(zcat "$doc/changelog.gz" | head -1)"
  expect "copyright's format" "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
    "$(head -1 "$doc/copyright")"
  if [ "$TOVREL_WINDOW" = 1 ]; then
    icons=$prefix/share/icons/hicolor
    for size in 48 64 128 256; do
      png=$icons/${size}x$size/apps/tovrel.png
      # The signature, then IHDR with the width and height, 8-bit RGBA.
      expect "signature of $png" "89504e470d0a1a0a" "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')"
      expect "size and kind of $png" "$(printf '%08x%08x0806' "$size" "$size")" \
        "$(head -c 26 "$png" | tail -c 10 | od -An -tx1 | tr -d ' \n')"
    done
    grep -q '<svg xmlns="http://www.w3.org/2000/svg"' "$icons/scalable/apps/tovrel.svg" || fail "the SVG icon is no SVG"
    if command -v xmllint >/dev/null; then
      xmllint --noout "$icons/scalable/apps/tovrel.svg" || fail "the SVG icon is not well formed"
    fi
  fi
  ;;

desktop)
  [ "$TOVREL_WINDOW" = 1 ] || { echo "no window built: no desktop entry"; exit 0; }
  entry=$prefix/share/applications/$TOVREL_APP_ID.desktop
  metainfo=$prefix/share/metainfo/$TOVREL_APP_ID.metainfo.xml
  # Not even a hint.
  expect "desktop-file-validate" "" "$(desktop-file-validate "$entry" 2>&1)"
  appstreamcli validate --pedantic --no-net "$metainfo" >/dev/null 2>&1 ||
    fail "appstreamcli validate: $(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)"
  # What the entry names is installed.
  expect "Exec" "Exec=tovrel" "$(grep '^Exec=' "$entry")"
  expect "Icon" "Icon=tovrel" "$(grep '^Icon=' "$entry")"
  grep -q "<launchable type=\"desktop-id\">$TOVREL_APP_ID.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $TOVREL_APP_ID.desktop"
  grep -q "<release version=\"$TOVREL_VERSION\"" "$metainfo" || fail "the metainfo has no release $TOVREL_VERSION"
  for program in tovrel tovrel-cli; do
    grep -q "<binary>$program</binary>" "$metainfo" || fail "the metainfo does not provide $program"
  done
  ;;

manuals)
  pages=(tovrel-cli)
  [ "$TOVREL_WINDOW" = 1 ] && pages+=(tovrel)
  for page in "${pages[@]}"; do
    file=$prefix/share/man/man1/$page.1.gz
    # Formatted as man shows it, every groff warning on: nothing on standard error.
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$file" 2>&1 >/dev/null)
    expect "warnings of $page.1" "" "$warnings"
    text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | col -b)
    grep -q "Tovrel $TOVREL_VERSION" <<<"$text" || fail "$page.1 does not name version $TOVREL_VERSION"
  done
  # Every option of --help is told in tovrel-cli(1), as an option paragraph.
  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/tovrel-cli.1.gz" 2>/dev/null | col -b)
  options=$("$prefix/bin/tovrel-cli" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
  [ -n "$options" ] || fail "tovrel-cli --help names no option"
  for option in $options; do
    grep -q -- "^ *$option" <<<"$text" || fail "tovrel-cli.1 has no paragraph for $option"
  done
  # And every exit status of --help.
  for status in 0 1 2 3; do
    grep -Eq "^ +$status( |$)" <<<"$text" || fail "tovrel-cli.1 does not explain exit status $status"
  done
  ;;

completion)
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$TOVREL_MKDEMO" "$work/demo" >/dev/null
  touch "$work/demo/output/lists/my list.sll"
  mkdir -p "$work/empty"
  export PATH=$prefix/bin:$PATH
  # Sourced in a plain shell, as bash-completion's loader sources it.
  script=$prefix/share/bash-completion/completions/tovrel-cli
  expect "complete -p" "complete -F _tovrel_cli tovrel-cli" "$(bash -c "source '$script' && complete -p tovrel-cli")"

  # complete FOLDER WORD...: the answers, sorted, one a line, for the cursor
  # at the end of the last word (as bash cuts the line: "--root=x" is three words).
  complete_line() {
    local folder=$1
    shift
    (cd "$folder" && bash -c 'source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1));
                              COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}; _tovrel_cli
                              printf "%s\n" "${COMPREPLY[@]}" | sort' "$script" "$@")
  }
  # The options of the jobs' usage lines after tovrel-cli, each command's
  # options after the command.
  commands="list info pack-def pack-image pack-lod unpack-lod extract export"
  usage=$("$prefix/bin/tovrel-cli" --help)
  jobs=$(grep -Ev "tovrel-cli ($(tr ' ' '|' <<<"$commands")) " <<<"$usage")
  options=$(printf '%s\n' $(grep -o -- '--[a-z][a-z-]*' <<<"$jobs" | sort -u) --)
  offered=$(complete_line "$work/demo" tovrel-cli --)
  for option in $options; do grep -qx -- "$option" <<<"$offered" || fail "completion does not offer $option"; done
  for command in $commands; do
    offered=$(complete_line "$work/demo" tovrel-cli "$command" --)
    for option in $(grep -E "tovrel-cli $command " <<<"$usage" | grep -o -- '--[a-z][a-z-]*' | sort -u); do
      grep -qx -- "$option" <<<"$offered" || fail "completion does not offer $option after $command"
    done
  done
  expect "commands begun" "pack-def${nl:=$'\n'}pack-image${nl}pack-lod" "$(complete_line "$work/demo" tovrel-cli pa)"
  nl=$'\n'
  # Folder | the words, separated by commas (a comma at the end: an empty
  # word, the cursor after a blank) | the answers.
  cases=(
    "demo|tovrel-cli,--f|--format"
    "demo|tovrel-cli,--s|--sheets${nl}--strict"
    "demo|tovrel-cli,--format,|bmp${nl}png"
    "demo|tovrel-cli,--format,=,p|png"
    "demo|tovrel-cli,--root,ou|output"
    "demo|tovrel-cli,--root,=,ou|output"
    "demo|tovrel-cli,--init,g|game"
    "demo|tovrel-cli,|Mapobjects${nl}WholeH3bitmaplod${nl}WholeH3spritelod"
    "demo|tovrel-cli,W|WholeH3bitmaplod${nl}WholeH3spritelod"
    "demo|tovrel-cli,--root,output,|Mapobjects${nl}WholeH3bitmaplod${nl}WholeH3spritelod${nl}images.bll${nl}my\\ list.sll${nl}sprites.sll"
    "demo|tovrel-cli,--root,=,output,--quiet,s|sprites.sll"
    "demo|tovrel-cli,--root,output,my|my\\ list.sll"
    "demo|tovrel-cli,--root,output,my\\ l|my\\ list.sll"
    "demo|tovrel-cli,--,W|WholeH3bitmaplod${nl}WholeH3spritelod"
    "demo|tovrel-cli,Mapobjects,|"
    "demo|tovrel-cli,--init,game,|"
    "demo|tovrel-cli,export,--format,|bmp${nl}png"
    "demo|tovrel-cli,export,--root,ou|output"
    "demo|tovrel-cli,export,--p|--previews"
    "empty|tovrel-cli,|"
  )
  for row in "${cases[@]}"; do
    folder=${row%%|*}
    line=${row#*|}
    line=${line%%|*}
    answers=${row#*|*|}
    IFS=',' read -r -a words <<<"$line"
    [[ $line == *, ]] && words+=("")
    expect "completion of [$line] in $folder" "$answers" "$(complete_line "$work/$folder" "${words[@]}")"
  done
  ;;

*)
  echo "unknown check $check" >&2
  exit 2
  ;;
esac

[ "$failures" -eq 0 ] || { echo "$failures failed" >&2; exit 1; }
echo "$check: passed"
