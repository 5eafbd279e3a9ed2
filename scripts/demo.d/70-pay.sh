# Card payment on the simulated terminal and bank data through the bank-data
# library stand-in (ktoblzcheck). The terminal is told what to do through its
# settings file; a payment whose answer is lost is reported by the next one
# instead of being booked twice.
echo "== card payment terminal"
TERM_INI="$ROOT/plugins/mklterm.ini"
mox pay 1234
mox pay readcard
"$BIN/moxfremd" --root "$ROOT" ini set "$TERM_INI" Terminal Answer lose
mox_refused pay 5000   # the terminal's answer is lost
"$BIN/moxfremd" --root "$ROOT" ini set "$TERM_INI" Terminal Answer approve
mox_refused pay 5000   # the lost payment is reported first, nothing is booked twice
echo "-- the practice cancels the booking it has no receipt for and takes the payment anew:"
mox pay storno 5000 2
mox pay 5000
mox pay closing
mox pay journal
echo "== bank data"
mox bank check 37040044 532013000
mox bank check 37040044 123456789
mox bank iban 37040044 532013000
mox bank checkiban DE89370400440532013000
mox bank update "$PWD/data/standards/bundesbank-blz/blz_excerpt_2013_utf8.txt"
mox bank check 10010010 1000003
mox bank bic DE29100100100001000003
