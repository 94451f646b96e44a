# bash completion for tovrel-cli                          -*- shell-script -*-
#
# Completes the options, the values of --format, folders for --root and
# --init, and the entries that tovrel-cli offers in the current folder (the
# entries of its Tovrel.ini and lists folder, as tovrel-cli itself lists them,
# with the --root given on the line).

# The entries' texts, one a line: the program run without an entry prints
# "INDEX<TAB>TEXT" lines and then the caption. ChooseList (index 0) runs
# nothing and is not offered.
_tovrel_cli_entries() {
    local program=$1 root=$2 line
    [[ $program == "~/"* ]] && program=$HOME/${program#"~/"}
    type -P -- "$program" >/dev/null 2>&1 || [[ -x $program ]] || return 0
    local args=(--quiet)
    [[ -n $root ]] && args+=(--root "$root")
    "$program" "${args[@]}" </dev/null 2>/dev/null | while IFS= read -r line; do
        [[ $line == *$'\t'* && ${line%%$'\t'*} != 0 ]] && printf '%s\n' "${line#*$'\t'}"
    done
}

# COMPREPLY: the folders whose names begin with the word.
_tovrel_cli_folders() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -d -- "$1"))
}

_tovrel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]} prev= cword=$COMP_CWORD
    COMPREPLY=()
    # Bash cuts "--root=DIR" into "--root", "=" and "DIR": join them again.
    if [[ $cur == = ]]; then
        cur= prev=${COMP_WORDS[cword - 1]}
    elif ((cword > 1)) && [[ ${COMP_WORDS[cword - 1]} == = ]]; then
        prev=${COMP_WORDS[cword - 2]}
    elif ((cword > 0)); then
        prev=${COMP_WORDS[cword - 1]}
        [[ $cur == --*=* ]] && prev=${cur%%=*} cur=${cur#*=}
    fi

    # Commands: the first word only, each with its own options and files.
    local commands='list info pack-def pack-image pack-lod unpack-lod extract'
    # (offered for a word begun, so that an empty word offers the entries alone)
    if ((cword == 1)) && [[ -n $cur && $cur != -* ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
    fi
    if ((cword > 1)); then
        case ${COMP_WORDS[1]} in
            list | info | pack-def | pack-image | pack-lod | unpack-lod | extract)
                local options=
                case ${COMP_WORDS[1]} in
                    list | info) options='--json --help' ;;
                    pack-def) options='--encoding --nearest --any-size --help' ;;
                    pack-image) options='--help' ;;
                    pack-lod) options='--store --update --add --replace --remove --help' ;;
                    unpack-lod) options='--force --help' ;;
                    extract) options='--force --to --help' ;;
                esac
                if [[ $prev == --encoding ]]; then
                    COMPREPLY=($(compgen -W '0 1 2 3' -- "$cur"))
                elif [[ $prev == --remove ]]; then
                    COMPREPLY=()
                elif [[ $prev == --to ]]; then
                    _tovrel_cli_folders "$cur"
                elif [[ $cur == -* ]]; then
                    COMPREPLY=($(compgen -W "$options" -- "$cur"))
                else
                    compopt -o filenames 2>/dev/null
                    local IFS=$'\n'
                    COMPREPLY=($(compgen -f -- "$cur"))
                fi
                return
                ;;
        esac
    fi

    case $prev in
        --root | --init)
            _tovrel_cli_folders "$cur"
            return
            ;;
        --format)
            COMPREPLY=($(compgen -W 'bmp png' -- "$cur"))
            return
            ;;
    esac

    # The words before the cursor: the root given, and whether an entry,
    # --init or the end of the options came already.
    local i word root= ended= taken=
    for ((i = 1; i < cword; i++)); do
        word=${COMP_WORDS[i]}
        case $word in
            --root)
                root=${COMP_WORDS[i + 1]}
                [[ $root == = ]] && root=${COMP_WORDS[i + 2]}
                ;;
            --root=*) root=${word#--root=} ;;
            --init | --init=*) taken=1 ;;
            --) ended=1 ;;
            =) ;;
        esac
        # A value that follows its option is no entry.
        case ${COMP_WORDS[i - 1]} in --root | --init | --format | =) continue ;; esac
        [[ $word != -* || -n $ended && $word != -- ]] && taken=1
    done
    [[ $root == "~/"* ]] && root=$HOME/${root#"~/"}

    # The options of tovrel-cli --help (the tests compare the two).
    if [[ $cur == -* && -z $ended ]]; then
        COMPREPLY=($(compgen -W '--root --quiet --strict --format --sheets --manifest --previews --gallery --init --help --version --' -- "$cur"))
        return
    fi
    [[ -n $taken ]] && return

    # The entries, written as the shell must read them back (blanks and
    # other special characters escaped).
    local entry quoted
    while IFS= read -r entry; do
        printf -v quoted '%q' "$entry"
        [[ $quoted == "$cur"* ]] && COMPREPLY+=("$quoted")
    done < <(_tovrel_cli_entries "${COMP_WORDS[0]}" "$root")
}

complete -F _tovrel_cli tovrel-cli
