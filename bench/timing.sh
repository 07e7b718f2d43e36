# Shared by the whole-process benchmarks (sourced, not run).

# Microseconds from one $EPOCHREALTIME reading to another.
elapsed_us() { echo $(( ${2/./} - ${1/./} )); }

# keep_best NAME TIME: NAME's variable keeps the smallest time it is given.
keep_best() { local -n kept_=$1; if [[ -z $kept_ || $2 -lt $kept_ ]]; then kept_=$2; fi; }
