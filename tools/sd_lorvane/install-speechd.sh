#!/usr/bin/env bash
# Registers sd_lorvane with speech-dispatcher for the current user.
#
#   install-speechd.sh MODULE STAGED_CONF
#
# MODULE is the built sd_lorvane, STAGED_CONF the lorvane.conf staged beside
# it. Follows XDG_CONFIG_HOME and XDG_DATA_HOME as the server does. Running
# it again changes nothing; a lorvane.conf the user has is kept.
set -euo pipefail

log() { printf 'lorvane: %s\n' "$*" >&2; }

[ $# -eq 2 ] || { log "usage: install-speechd.sh MODULE STAGED_CONF"; exit 2; }
module=$1
staged_conf=$2
[ -x "$module" ] || { log "no module at $module (build first)"; exit 1; }
[ -f "$staged_conf" ] || { log "no staged configuration at $staged_conf"; exit 1; }

config_home=${XDG_CONFIG_HOME:-$HOME/.config}
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
conf_dir="$config_home/speech-dispatcher"
# The server's user module folder is $XDG_DATA_HOME/../libexec/
# speech-dispatcher-modules, and it finds it through the data folder
# itself: a path through "share/.." does not resolve while share is missing,
# as on a fresh account, and the server then starts with no module but its
# dummy. So the data folder is made too.
module_dir=$(realpath -m "$data_home/../libexec/speech-dispatcher-modules")
mkdir -p "$data_home" "$module_dir" "$conf_dir/modules"
ln -sfn "$module" "$module_dir/sd_lorvane"
log "module: $module_dir/sd_lorvane -> $module"

module_conf="$conf_dir/modules/lorvane.conf"
if [ -f "$module_conf" ]; then
  log "kept $module_conf"
else
  cp "$staged_conf" "$module_conf"
  log "configuration: $module_conf"
fi

# Any AddModule line stops the server from finding modules by itself: ours
# joins such a list, and is never the first line of one.
conf="$conf_dir/speechd.conf"
if [ -f "$conf" ] && grep -qiE '^[[:space:]]*AddModule[[:space:]]' "$conf"; then
  if grep -qiE '^[[:space:]]*AddModule[[:space:]]+"?lorvane"?[[:space:]]' "$conf"; then
    log "$conf already loads the lorvane module"
  else
    printf '\n# The Lorvane voices (lorvane.sh install-speechd)\nAddModule "lorvane" "%s" "lorvane.conf"\n' \
      "$module" >>"$conf"
    log "added the lorvane module to $conf"
  fi
fi
log "restart speech-dispatcher to load it (it starts again on the next client), then: spd-say -o lorvane \"Hello\""
