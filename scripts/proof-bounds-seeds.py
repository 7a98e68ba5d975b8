#!/usr/bin/env python3
# Writes the long seeds of ProofBoundsFuzzer into fuzz/corpus/ProofBoundsFuzzer/: steps as the
# model in fuzz/service/ProofBoundsModel.h reads them (its `step`), a repeat step holding a cycle
# that runs for days or a year. Run from the repository's root after changing the step format.
import os

KARI, INGRID, NEWCOMER = 0, 1, 2  # the numbers a step names: persons, the demo world's newcomer
FRESH = 3                         # 41000000, and FRESH + k for 4100000k (k < 9)
UNITS = [60, 5 * 60, 60 * 60, 6 * 60 * 60, 24 * 60 * 60, 7 * 24 * 60 * 60, 30 * 24 * 60 * 60]
MINUTE, HOUR, DAY, WEEK = 60, 60 * 60, 24 * 60 * 60, 7 * 24 * 60 * 60


def identity_check(slot, addr, number):
    return [0, slot, addr, number, 0]


def new_code(slot, addr, number, reactivation=True):
    return [1, slot, addr, number, 1 if reactivation else 0]


def guess(slot, addr, number, right=False, value=0):
    return [3 if right else 2, slot, addr, number, value >> 8, value & 0xFF]


def move(unit, times=1, keep_slot=None, addr=0):
    return [5, keep_slot or 0, addr, UNITS.index(unit), times - 1, 0 if keep_slot is None else 1]


def open_bankid(slot, addr, person, forgotten_pin=False):
    return [6, slot, addr, person, 1 if forgotten_pin else 0]


def answer_bankid(slot, named=0, right=False, value=0):
    return [7, slot, 0, named, 1 if right else 0] + list(value.to_bytes(4, "big"))


def secure(which):
    """A 3-D Secure step of the payer: 0 log in, 1 pay, 2 complete the page, 3 replace the card,
    4 delete it, 5 authenticate."""
    return [13, 0, 0, which]


def repeat(times, *steps):
    body = [b for step in steps for b in step]
    assert 2 <= times <= 257 and 1 <= len(body) <= 256
    return [12, times - 2, len(body) - 1] + body


def seq(*steps):
    return [b for step in steps for b in step]


# Strangers on two phones of their own (slots 2 and 3, addresses 1 and 2) ask re-activation codes
# and BankID pages of Kari's number and answer both wrong (naming her identity number; on the
# twin service another of her birth date), as often as the freezes let them: hourly, then daily,
# then weekly to the year's end; at 20 weeks one of them reads a code (a start of the SMS count:
# 14 tries more).
def guessing(slot, addr, step):
    return (new_code(slot, addr, KARI), guess(slot, addr, KARI, value=1234),
            open_bankid(slot, addr, KARI), answer_bankid(slot, value=4321), move(step))


STRANGERS_FOR_A_YEAR = seq(
    repeat(12, *guessing(2, 1, HOUR)),
    repeat(8, *guessing(2, 1, DAY)),
    repeat(19, *guessing(3, 2, WEEK)),
    new_code(3, 2, KARI), guess(3, 2, KARI, right=True),
    repeat(12, *guessing(2, 1, HOUR)),
    repeat(8, *guessing(2, 1, DAY)),
    repeat(31, *guessing(2, 1, WEEK)),
)

# Codes answered past their 5 minutes: 8 minutes after (the token still in use), exactly at the
# end, 10 minutes and an hour kept alive, an hour later on a new token; wrong guesses past the
# lifetime judged nowhere; in between, codes answered within it; three days running.
PAST_LIFETIME = seq(
    identity_check(0, 0, NEWCOMER), move(MINUTE, 8), guess(0, 0, NEWCOMER, right=True),
    identity_check(2, 1, FRESH), move(5 * MINUTE), guess(2, 1, FRESH, right=True),
    identity_check(2, 1, FRESH + 1), move(MINUTE, 4), guess(2, 1, FRESH + 1, right=True),
    identity_check(3, 2, FRESH + 2), move(5 * MINUTE, 2, keep_slot=3, addr=2), guess(3, 2, FRESH + 2, right=True),
    repeat(3,
           identity_check(1, 3, FRESH + 3), move(HOUR), guess(1, 3, FRESH + 3, right=True),
           identity_check(1, 3, FRESH + 5), move(HOUR, keep_slot=1, addr=3), guess(1, 3, FRESH + 5, right=True),
           identity_check(0, 0, FRESH + 4), move(MINUTE, 6),
           guess(0, 0, FRESH + 4, value=1), guess(0, 0, FRESH + 4, value=2), guess(0, 0, FRESH + 4, value=3),
           identity_check(0, 0, FRESH + 4), move(MINUTE, 2), guess(0, 0, FRESH + 4, right=True),
           move(DAY)),
)

# Strangers on two phones, from three addresses, ask her re-activation codes and BankID pages
# every 5 minutes for 40 minutes, again an hour later and again the next day, three days running,
# well past the hour's and the day's codes and pages; then a phone of hers that proved nothing
# asks a code and a page from a fourth address and answers both right.
def burst():
    return repeat(8, new_code(2, 0, KARI), new_code(2, 1, KARI), new_code(3, 2, KARI),
                  open_bankid(2, 1, KARI), open_bankid(3, 2, KARI, True), move(5 * MINUTE))


BUDGETS_BY_ADDRESS = seq(
    repeat(3, burst(), move(HOUR), burst(), move(6 * HOUR, 3)),
    burst(),
    new_code(0, 3, KARI), guess(0, 3, KARI, right=True),
    open_bankid(0, 3, KARI), answer_bankid(0, right=True),
)

# The strangers' share of her codes by client address, on a stranger's phone (slot 2): one
# address asks 12 codes a minute apart, hourly three times (5 an hour, 10 a day go); then eight
# addresses ask in turn twice, a day on (5 take the places, 5 more take one each, then the
# bound); then, a day on, four addresses ask codes and pages in turn five times (at most 9 go)
# and a phone that proved nothing (slot 3) asks a code and a page from a fifth address of its
# own, which must go, and answers the code right.
def in_turn(times, addresses, *make):
    return repeat(times, *[m(a) for a in addresses for m in make], move(MINUTE))


STRANGERS_SHARE_BY_ADDRESS = seq(
    repeat(3, repeat(12, new_code(2, 1, KARI), move(MINUTE)), move(HOUR)),
    move(DAY),
    in_turn(2, range(8), lambda a: new_code(2, a, KARI)),
    move(DAY),
    in_turn(5, range(4), lambda a: new_code(2, a, KARI), lambda a: open_bankid(2, a, KARI)),
    new_code(3, 4, KARI), guess(3, 4, KARI, right=True),
    open_bankid(3, 4, KARI), answer_bankid(3, right=True),
)

# Her payments with the card whose issuer always checks, from a phone of her own: the card
# replaced while the issuer asked (refused: the page checked another card); a page never
# completed (refused); one paid after its page was completed (her limits allow one payment a
# day); a day on, the card deleted while the issuer asked (refused).
CHECKED_CARD = seq(
    secure(0), secure(1), secure(2), secure(3), secure(5),
    secure(1), secure(5),
    secure(1), secure(2), secure(5),
    move(DAY),
    secure(0), secure(1), secure(2), secure(4), secure(5),
)

SEEDS = {
    "strangers-guess-for-a-year": STRANGERS_FOR_A_YEAR,
    "codes-answered-past-their-lifetime": PAST_LIFETIME,
    "strangers-ask-codes-and-pages-from-several-addresses": BUDGETS_BY_ADDRESS,
    "strangers-share-by-address": STRANGERS_SHARE_BY_ADDRESS,
    "payment-checked-then-card-replaced": CHECKED_CARD,
}

if __name__ == "__main__":
    folder = os.path.join("fuzz", "corpus", "ProofBoundsFuzzer")
    for name, steps in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(bytes(steps))
