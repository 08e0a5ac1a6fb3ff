## assert_matches_plain_vorlane (W, b)
## Every result form of vorlane has the bits of the plain transcription.
function assert_matches_plain_vorlane (W, b)
  [z0, t0, DW0, Db0] = plain_vorlane (W, b);
  z1 = vorlane (W, b);
  [z2, t] = vorlane (W, b);
  [z3, DW, Db] = vorlane (W, b);
  assert (same_bits (z1, z0) && same_bits (z2, z0) && same_bits (z3, z0));
  assert (same_bits (t, t0));
  assert (same_bits (DW, DW0) && same_bits (Db, Db0));
endfunction
