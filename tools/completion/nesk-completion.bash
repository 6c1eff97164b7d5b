# Bash completion of the Nesk command-line tools (nesk-widget-host, nesk-app, nesk-defaults, nesk-notify):
# subcommands and options, read from the program's own --help, so that they never drift from it.
_nesk_complete() {
    local program=$1 current=${COMP_WORDS[COMP_CWORD]} subcommand= word help options subcommands
    help=$("$program" --help 2>/dev/null)
    subcommands=$(printf '%s\n' "$help" | sed -n '/^Subcommands:/,$p' | sed -n 's/^  \([a-z][a-z0-9-]*\) .*/\1/p')
    # The subcommand is the first earlier word that names one (an option's value does not).
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        if printf '%s\n' "$subcommands" | grep -qxF -- "$word"; then
            subcommand=$word
            subcommands=
            help=$("$program" "$subcommand" --help 2>/dev/null)
            break
        fi
    done
    options=$(printf '%s\n' "$help" | sed -n 's/^ *\(-[-a-zA-Z0-9,]*\).*/\1/p' | tr ',' '\n' | grep -- '^-')
    if [[ "$current" == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    elif [ -n "$subcommands" ]; then
        mapfile -t COMPREPLY < <(compgen -W "$subcommands" -- "$current")
    else
        mapfile -t COMPREPLY < <(compgen -f -- "$current")
    fi
}
complete -F _nesk_complete nesk-widget-host nesk-app nesk-defaults nesk-notify
