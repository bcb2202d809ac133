# bash completion for toskalctl
_toskalctl()
{
    local cur prev words cword
    _init_completion || return

    local commands="status calibrate reset input restart-engine diagnostics show quit"
    local command="" i
    for ((i = 1; i < cword; i++)); do
        if [[ ${words[i]} != -* ]]; then
            command=${words[i]}
            break
        fi
    done

    case $command in
        "")
            COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
            ;;
        status)
            COMPREPLY=($(compgen -W "--json --watch" -- "$cur"))
            ;;
        input)
            [[ $prev == input ]] && COMPREPLY=($(compgen -W "finger stylus" -- "$cur"))
            ;;
        diagnostics)
            if [[ $cur == -* ]]; then
                COMPREPLY=($(compgen -W "--force" -- "$cur"))
            else
                _filedir
            fi
            ;;
    esac
} &&
    complete -F _toskalctl toskalctl
