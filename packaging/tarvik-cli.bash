# bash completion for tarvik-cli: commands, their options, task ids from `tarvik-cli list`, files.
_tarvik_cli() {
    local cur prev words cword
    _init_completion || return

    local commands="list run due failed recover try export fetch save-task open-task copy-task init"
    local i command="" where=()
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --app-dir) where+=(--app-dir "${words[i + 1]}"); ((i++)) ;;
            --db) where+=(--db "${words[i + 1]}"); ((i++)) ;;
            -*) ;;
            *) command=${words[i]}; break ;;
        esac
    done

    if [[ $prev == --app-dir ]]; then
        _filedir -d
        return
    fi
    [[ $prev == --db ]] && return
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands --app-dir --db --help" -- "$cur"))
        return
    fi

    case $prev in
        --format) COMPREPLY=($(compgen -W "csv jsonl" -- "$cur")); return ;;
        --page) _filedir; return ;;
    esac
    local options="--help"
    case $command in
        run) options+=" --restart --verbose" ;;
        try) options+=" --page" ;;
        export) options+=" --format" ;;
        fetch) options+=" --utf8 --headers --raw" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    case $command in
        open-task) _filedir tsk ;;
        save-task) [[ $prev == save-task ]] && COMPREPLY=($(compgen -W "$(_tarvik_cli_ids)" -- "$cur")) || _filedir tsk ;;
        run | export | try | copy-task | recover | failed) [[ $prev == "$command" || $command == run ]] &&
            COMPREPLY=($(compgen -W "$(_tarvik_cli_ids)" -- "$cur")) ;;
    esac
}

# The ids of the tasks, read from the same program directory and server as the command line names.
_tarvik_cli_ids() {
    "${words[0]}" "${where[@]}" list 2>/dev/null | cut -f1
}

complete -F _tarvik_cli tarvik-cli
