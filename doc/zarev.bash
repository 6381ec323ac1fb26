# bash completion for zarev                                -*- shell-script -*-
# Installed as share/bash-completion/completions/zarev: completes the
# options, and file names after an option that takes one (--xyz FILE,
# --xyz=FILE, --svg FILE, --svg=FILE).

# The options that take a file name, one a line.
_zarev_file_options=(
    --xyz
    --svg
)
# The options that take nothing.
_zarev_plain_options=(--help --version)

_zarev_takes_file() {
    local option
    for option in "${_zarev_file_options[@]}"; do
        [[ $1 == "$option" ]] && return 0
    done
    return 1
}

_zarev() {
    local current=${COMP_WORDS[COMP_CWORD]} previous= prefix= value=
    ((COMP_CWORD > 0)) && previous=${COMP_WORDS[COMP_CWORD - 1]}
    COMPREPLY=()

    # With "=" among COMP_WORDBREAKS (bash's default), --xyz=FI comes as the
    # three words --xyz, = and FI; without it, as one word.
    if [[ $current == = ]]; then
        current=
        value=yes
    elif [[ $previous == = ]] && ((COMP_CWORD > 1)); then
        previous=${COMP_WORDS[COMP_CWORD - 2]}
        value=yes
    elif [[ $current == -*=* ]]; then
        previous=${current%%=*}
        prefix=$previous=
        current=${current#*=}
        value=yes
    fi
    if _zarev_takes_file "$previous"; then
        compopt -o filenames 2>/dev/null
        local IFS=$'\n'
        COMPREPLY=($(compgen -f -P "$prefix" -- "$current"))
    elif [[ -z $value && ( -z $current || $current == -* ) ]]; then
        COMPREPLY=($(compgen -W "${_zarev_file_options[*]} ${_zarev_plain_options[*]}" \
            -- "$current"))
    fi
    return 0
}
complete -F _zarev zarev
