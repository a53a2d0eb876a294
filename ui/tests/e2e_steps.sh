# Steps that the end-to-end tests share; sourced. Each calls `fail` (the
# test's own) when what the user would see is wrong.

# With the focus in the first field: Tab into the usage of the first row,
# type 2, then Enter along the entry chain to the home quotation, which
# selects its text; copy it. The default prices quote 162.
quote_two_of_the_first_row() {
  xdotool key --delay 30 Tab 2
  for _ in $(seq 18); do xdotool key --delay 20 Return; done
  xdotool key ctrl+c
  sleep 0.5
  local quote
  quote=$(timeout 5 xclip -o -selection clipboard || true)
  [ "$quote" = "162" ] || fail "home quotation shows '$quote', not 162"
}

# Waits up to ten seconds for process $1 to end.
wait_for_end() {
  for _ in $(seq 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "still running after its last window closed"
}
