## A small Ising model, solved exactly by vorlane.
randn ("seed", 7);
n = 4;
W = randn (n);  W = (W + W') / 2;  W(1:n+1:end) = 0;
b = 0.5 * randn (n, 1);

printf ("Ising model with %d spins: couplings W and biases b\n", n);
disp (W);  disp (b');

logZ = vorlane (W, b);
printf ("log partition function  logZ = %.12f\n\n", logZ);

[~, p] = vorlane (W, b);
printf ("probability of every state (spin 1 the most significant digit):\n");
for k = 0:2^n-1
  s = 2 * bitget (k, n:-1:1) - 1;
  printf ("  %s   %.6f\n", sprintf ("%+d ", s), p(k+1));
endfor
printf ("  sum of the table: %.15f\n\n", sum (p));

[~, DW, Db] = vorlane (W, b);
printf ("dlogZ/dW (1/2 E[s_j s_k], diagonal 0):\n");  disp (DW);
printf ("dlogZ/db (E[s_j]):\n");  disp (Db');

## The two estimators against the exact derivatives.
[~, DW, Db] = vorlane (W, b);
P1 = 0.5 * ones (n, 1);
printf ("largest error of the estimates of dlogZ/dW and dlogZ/db:\n");
printf ("  %8s  %12s  %12s\n", "nsamples", "quessit", "brimmow(20)");
for N = [100 1000 10000 100000]
  [DWq, Dbq] = quessit (W, b, N, P1);
  [DWg, Dbg] = brimmow (W, b, N, P1, 20);
  printf ("  %8d  %12.2e  %12.2e\n", N, max (abs ([DWq(:) - DW(:); Dbq - Db])), ...
          max (abs ([DWg(:) - DW(:); Dbg - Db])));
endfor
