# Sourced by the tools that install Debian packages or read their versions. Where another
# architecture's packages are installed beside this machine's own (tools/arm64.sh puts arm64 ones
# there), dpkg-query answers once for each architecture a package name has: these ask for the
# one meant.

# Whether package `$1` is installed for architecture `$2` (default: this machine's own); a
# package for all architectures counts for each.
package_installed() {
    local arch=${2:-$(dpkg --print-architecture)}
    dpkg-query -W -f='${Architecture} ${Status}\n' "$1" 2>/dev/null |
        grep -Eqx "($arch|all) install ok installed"
}

# The installed version of package `$1` for this machine's own architecture, as dpkg-query's
# field `$2` (default Version) gives it: one version, whatever else is installed beside it.
package_version() {
    local arch
    arch=$(dpkg --print-architecture)
    dpkg-query -W -f="\${Architecture} \${Status}|\${${2:-Version}}\n" "$1" 2>/dev/null |
        sed -n -E "s/^($arch|all) install ok installed\|//p" | head -n1
}

# A one-line apt source of type `$1` (deb or deb-src) for the mirror this machine takes package
# `$2` from, read from its own apt configuration: "TYPE [signed-by=KEYRING] URI SUITE COMPONENT",
# for the suite the installed version comes from with `$3` added to its name (bookworm-backports
# for "-backports").
mirror_source() {
    local type=$1 package=$2 suffix=${3:-}
    # "500 <uri> <suite>/<component> <arch> Packages" for the installed version.
    local line uri suite component
    line=$(apt-cache policy "$package" | awk '/^ \*\*\*/ {found=1; next} found && $2 ~ /:\/\// {print; exit}')
    [[ -n $line ]] || { echo "No mirror found for $package in apt's configuration" >&2; return 1; }
    read -r _ uri suite _ <<<"$line"
    component=${suite#*/}
    suite=${suite%%/*}
    # The key that signs that mirror, where the system's deb822 sources name one.
    local keyring options=
    keyring=$(awk -v uri="$uri" '
        /^URIs:/ { hit = 0; for (i = 2; i <= NF; i++) if ($i == uri) hit = 1 }
        /^Signed-By:/ && hit { print $2; exit }
        /^$/ { hit = 0 }' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    [[ -n $keyring && -f $keyring ]] && options="[signed-by=$keyring] "
    echo "$type $options$uri $suite$suffix $component"
}

# Runs apt-get with the sources in `$1`/sources.list alone and lists and a cache of its own there;
# the system's apt configuration and state are left as they are.
private_apt() {
    local apt_dir=$1; shift
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/none"
    apt-get -o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/none" \
            -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache" \
            -o APT::Sandbox::User="$(id -un)" -o Debug::NoLocking=1 "$@"
}
