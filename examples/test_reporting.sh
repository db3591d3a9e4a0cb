# What the example client's test scripts share: a count of failed checks and the ending that shows
# every log of a run with a failure. Sourced once `work` names the folder of the run's logs
# (*.txt).
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the script: with the logs and status 1 when a check failed, else with the line given.
finish() {
  if [ "$failures" -ne 0 ]; then
    for log in "$work"/*.txt; do
      echo "--- $(basename "$log")"
      cat "$log"
    done
    exit 1
  fi
  echo "$1"
}
