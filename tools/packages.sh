# Makes sure the Debian packages that building and testing need are there:
# installs them when run as root, else says the one line to run.
# Sourced by tools/demo.sh and tools/test.sh.
qox1_packages="g++ make cmake libncurses-dev libgtest-dev tmux"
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
