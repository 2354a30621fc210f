# Shared settings of the project's scripts; sourced, not run.
HVM_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Everything built or downloaded for the build lives outside the checkout.
HVM_CACHE=${HIVEMOOR_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/hivemoor}
HVM_MINGW_PREFIX=$HVM_CACHE/mingw64
# One Wine prefix per checkout: tests write registry keys into it, and a run stops its
# Wine server at the end.
HVM_WINEPREFIX=$HVM_CACHE/wine/$(printf '%s' "$HVM_ROOT" | md5sum | cut -c1-12)
HVM_MINGW_HOST=x86_64-w64-mingw32
HVM_JOBS=${HVM_JOBS:-$(nproc 2>/dev/null || echo 2)}

hvm_sudo() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

hvm_wine_env() {
  export WINEPREFIX=$HVM_WINEPREFIX
  export WINEARCH=win64
  export WINEDEBUG=-all
  # No Mono or Gecko: the program needs neither, and their installers would ask.
  export WINEDLLOVERRIDES="mscoree=;mshtml="
}

# RealTraffic's ports, which the program, the stand-ins and the demo take: its weather and
# traffic datagrams and its TCP link.
HVM_PORTS=(udp:49004 udp:49005 tcp:10747)
HVM_NETNS_ALLOWED=

# Runs a command where nothing else on the machine can take or reach RealTraffic's ports: in
# a network of its own, loopback only. Where the machine gives none (or the display is reached
# over the network, which such a network cannot reach), the command runs in the machine's
# network when those ports are free, and not at all when they are not: one line says which
# program holds which port.
hvm_private_network() {
  if hvm_private_network_allowed && ! hvm_display_over_network; then
    hvm_unshared_network "$@"
    return
  fi
  local holders
  holders=$(hvm_port_holders)
  if [ -n "$holders" ]; then
    echo "${0##*/}: RealTraffic's ports are taken ($holders) and this machine gives no network of its own to run in: close those programs and start again" >&2
    return 1
  fi
  echo "${0##*/}: no network of its own here: running in the machine's network, where RealTraffic's ports are free now"
  "$@"
}

# As root a new network namespace; otherwise one inside a user namespace, where the user is
# then mapped back to itself (Wine wants its prefix owned by the user who runs it).
hvm_unshared_network() {
  local ip
  ip=$(PATH=$PATH:/usr/sbin:/sbin command -v ip) || return 127
  if [ "$(id -u)" -eq 0 ]; then
    unshare --net -- bash -c '"$0" link set lo up && exec "$@"' "$ip" "$@"
  else
    unshare --map-root-user --net -- bash -c \
      '"$0" link set lo up && exec unshare --map-user="$1" --map-group="$2" -- "${@:3}"' \
      "$ip" "$(id -u)" "$(id -g)" "$@"
  fi
}

# Asked once: whether the machine gives a command a network of its own.
hvm_private_network_allowed() {
  if [ -z "${HVM_NETNS_ALLOWED:-}" ]; then
    HVM_NETNS_ALLOWED=no
    hvm_unshared_network true >/dev/null 2>&1 && HVM_NETNS_ALLOWED=yes
  fi
  [ "$HVM_NETNS_ALLOWED" = yes ]
}

# A display named with a host ("localhost:10.0", as ssh forwards it) is reached over TCP.
hvm_display_over_network() {
  local host=${DISPLAY:-}
  host=${host%%:*}
  [ -n "$host" ] && [ "$host" != unix ]
}

# Who holds RealTraffic's ports: "UDP 49004 by NAME (pid N)", joined by commas; nothing when
# they are free. Another user's program is shown without its name to a user who is not root.
hvm_port_holders() {
  local spec proto port flags line holder found=()
  for spec in "${HVM_PORTS[@]}"; do
    proto=${spec%%:*} port=${spec#*:}
    flags=-Htlnp
    [ "$proto" = udp ] && flags=-Huanp
    while IFS= read -r line; do
      holder=$(grep -o '"[^"]*",pid=[0-9]*' <<<"$line" | sed 's/^"\(.*\)",pid=\(.*\)$/\1 (pid \2)/' | sort -u | paste -sd/)
      found+=("${proto^^} $port by ${holder:-a program of another user}")
    done < <(ss "$flags" "sport = :$port" 2>/dev/null)
  done
  [ ${#found[@]} -eq 0 ] || printf '%s\n' "${found[@]}" | awk '!seen[$0]++' | paste -sd, | sed 's/,/, /g'
}
