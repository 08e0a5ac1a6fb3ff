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
