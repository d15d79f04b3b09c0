# SPDX-License-Identifier: MIT
# Makes sure the Debian packages that building and testing need are there:
# installs them when run as root, else says the one line to run.
# Sourced by tools/demo.sh and tools/test.sh; the latter asks for more in
# qox1_extra_packages.
qox1_packages="g++ make cmake libncurses-dev libgtest-dev tmux ${qox1_extra_packages:-}"
missing=""
for p in $qox1_packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
  if [ "$(id -u)" = 0 ]; then
    echo "Installing:$missing"
    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null || exit 1
  else
    echo "Missing packages:$missing"
    echo "Run: sudo apt-get install -y$missing"
    exit 1
  fi
fi
