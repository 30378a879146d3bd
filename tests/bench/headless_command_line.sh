#!/bin/sh
# The headless program's options: every bad command line ends with status 2,
# nothing on standard output and a message saying what is wrong; good ones
# run the controller with its lesion, whatever the order of the options.
#   headless_command_line.sh PATH_TO_ORBILON_HEADLESS SOURCE_DIR
set -u
headless=$1
source=$2
ctrnn=$source/controllers/ctrnn-10.txt
forward=$source/controllers/forward.txt
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

printf 'ctrnn-controller\nneurons 2\ninputs all\nsubsteps 1\ntau 1 nan\n' > "$work/bad-tau.txt"
printf 'spline-controller\n' > "$work/bad-kind.txt"
printf 'box 6 4\nagent 1.5 1.5 0\nagent 4.5 2.5 3.14\n' > "$work/two-agents.txt"

# ARGUMENTS|what stderr must hold (a fixed string). @C is the network, @F the
# linear controller, @W the work folder.
while IFS='|' read -r arguments expected; do
    [ -z "$arguments" ] && continue
    arguments=$(echo "$arguments" | sed -e "s|@C|$ctrnn|g" -e "s|@F|$forward|g" -e "s|@W|$work|g")
    expected=$(echo "$expected" | sed -e "s|@W|$work|g")
    [ "$arguments" = "-" ] && arguments=""
    # shellcheck disable=SC2086  # the table's words are the arguments
    "$headless" $arguments > "$work/out" 2> "$work/err"
    status=$?
    if [ $status -ne 2 ]; then
        fail "'$arguments': status $status, not 2"
    elif [ -s "$work/out" ]; then
        fail "'$arguments': wrote to standard output: $(cat "$work/out")"
    elif ! grep -qF -- "$expected" "$work/err"; then
        fail "'$arguments': stderr lacks '$expected': $(cat "$work/err")"
    fi
done <<'EOF'
-|usage:
10|usage:
10 1 a b|usage:
ten 1|usage:
10 x|usage:
-5 1|usage:
10 4294967296|usage:
10 1 --lesion eyes|usage:
--controller|--controller needs a value
--lesion|--lesion needs a value
--clamp|--clamp needs a value
--lesion eyes 10|usage:
--frobnicate 10 1|unknown option '--frobnicate'
--lesion eyes --lesion touch 10 1|--lesion given twice
--controller @C --controller @F 10 1|--controller given twice
--lesion nose 10 1|--lesion: unknown input 'nose': expected eyes, left-eye
--lesion 35 10 1|--lesion: input 35 is out of range: inputs are 0 to 34
--lesion eyes,3 10 1|--lesion: input 3 is named twice
--lesion touch, 10 1|--lesion: unknown input ''
--lesion -1 10 1|--lesion: unknown input '-1'
--clamp 2 10 1|--clamp: the random walk has no neurons
--controller @F --clamp 2 10 1|has no neurons to clamp
--controller @C --clamp 10 10 1|--clamp: neuron 10 is out of range: the network has 10 neurons (0 to 9)
--controller @C --clamp 3,3=0.5 10 1|--clamp: neuron 3 is clamped twice
--controller @C --clamp 3=1.5 10 1|--clamp: the firing of clamped neuron 3 must be in [0, 1]
--controller @C --clamp 3=half 10 1|--clamp: the firing of clamped neuron 3 must be a number in [0, 1], not 'half'
--controller @C --clamp x 10 1|--clamp: a clamped neuron must be an index
--controller @W/none.txt 10 1|--controller: @W/none.txt: cannot be opened
--controller @W/bad-tau.txt 10 1|--controller: @W/bad-tau.txt:5: tau number 1 must be a finite number, not 'nan'
--controller @W/bad-kind.txt 10 1|--controller: @W/bad-kind.txt:1: the first line must name the controller
--controller @C 10 1 @W/none.txt|@W/none.txt: cannot be opened
--record|--record needs a value
--record @W/a.h5 --record @W/b.h5 10 1|--record given twice
--every 2 10 1|--every needs --record FILE
--contacts 10 1|--contacts needs --record FILE
--record @W/a.h5 --contacts --contacts 10 1|--contacts given twice
--record @W/a.h5 --every 0 10 1|--every: '0' is not a whole number of 1 or more
--record @W/a.h5 --every x 10 1|--every: 'x' is not a whole number of 1 or more
--record @W/no/such/a.h5 10 1|--record: @W/no/such/a.h5.partial: cannot be written: No such file or directory
EOF

# Lines of the output that follow from the run (not its timing).
run() {
    "$headless" "$@" 2>&1 | grep -v -e '^seconds:' -e '^steps per second:'
}

# The order of the options does not matter.
a=$(run --controller "$ctrnn" --lesion eyes,30 --clamp 3,5=0.5 2000 1)
b=$(run --clamp 3,5=0.5 --lesion eyes,30 --controller "$ctrnn" 2000 1)
[ "$a" = "$b" ] || fail "option order changed the run: '$a' against '$b'"
echo "$a" | grep -qx 'lesion: inputs 0-13 30; neurons 3=0 5=0.5' || fail "no lesion line: $a"

# A lesioned input and a clamped neuron change what the network does; a
# clamped neuron's state stays at its start, 0.
plain=$(run --controller "$ctrnn" 2000 1 | grep 'agent pose')
blind=$(run --controller "$ctrnn" --lesion eyes 2000 1 | grep 'agent pose')
clamped=$(run --controller "$ctrnn" --clamp 4 2000 1)
[ "$plain" != "$blind" ] || fail "--lesion eyes left the run as it was"
[ "$plain" != "$(echo "$clamped" | grep 'agent pose')" ] || fail "--clamp 4 left the run as it was"
state4=$(echo "$clamped" | sed -n 's/^agent neurons: //p' | cut -d' ' -f5)
[ "$state4" = "0" ] || fail "clamped neuron 4 ended at '$state4', not 0: $clamped"
neurons=$(run --controller "$ctrnn" 10 1 | sed -n 's/^agent neurons: //p' | wc -w)
[ "$neurons" -eq 10 ] || fail "the network's line holds $neurons states, not 10"

# The random walk ignores its inputs: a lesion leaves it as it was. A linear
# controller runs from the same option.
[ "$(run 2000 1)" = "$(run --lesion eyes 2000 1 | grep -v '^lesion:')" ] || fail "--lesion changed the random walk"
run --controller "$forward" --lesion touch 10 1 | grep -q 'agent pose' || fail "the linear controller did not run"

# A scene file gets the same network and lesion as the program's scene, for
# every agent.
own=$(run --controller "$ctrnn" --lesion touch --clamp 1 2000 7 | grep '^agent')
file=$(run --controller "$ctrnn" --lesion touch --clamp 1 2000 7 "$source/scenes/orbilon.txt" | grep '^agent')
[ "$own" = "$file" ] || fail "the scene file ran otherwise: '$own' against '$file'"
two=$(run --controller "$ctrnn" --clamp 1 500 1 "$work/two-agents.txt")
for label in 'agent' 'agent 2'; do
    second=$(echo "$two" | sed -n "s/^$label neurons: //p" | cut -d' ' -f2)
    [ "$second" = "0" ] || fail "$label's clamped neuron 1 ended at '$second': $two"
done

[ $failures -eq 0 ] && echo "PASS"
exit $failures
