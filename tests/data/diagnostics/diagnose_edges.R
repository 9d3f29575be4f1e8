# Reference values of tests/scripts/diagnostics/diagnose_edge_cases.vka,
# computed once with base R (Rscript diagnose_edges.R from this folder).
options(digits = 12)
chi <- function(lbl, x, df) cat(sprintf("  %-10s %.3f df %d p %.5f\n", lbl, x, df,
                                        if (x * df > 0) pchisq(x, df, lower.tail = FALSE) else 0))
cat("Y on X1 and a constant, diag30.txt sorted by residual (rows printed):\n")
dd <- read.table("diag30.txt", col.names = c("Y", "X1", "X2"))
ds <- dd[order(resid(lm(Y ~ X1, data = dd))), ]
cat(sprintf("%s %s\n", format(ds$Y), format(ds$X1)), sep = "")
f <- lm(Y ~ X1, data = ds); e <- resid(f); N <- nrow(ds); yh <- fitted(f)
sig <- sqrt(sum(e^2) / (N - 2)); z <- e / sig
S <- sum((2 * (1:N) - 1) * (log(pnorm(z)) + log(1 - pnorm(rev(z)))))
A2 <- -S / N - N; cat(sprintf("  Anderson-Darling %.5g\n", A2 * (1 + 0.75 / N + 2.25 / N^2)))
s <- e^2; sse <- sum(s); ssts <- sum((s - mean(s))^2)
cs <- function(x) N * sum((x - mean(x)) * s)^2 / (ssts * sum((x - mean(x))^2))
chi("yhat", cs(yh), 1); chi("yhat^2", cs(yh^2), 1); chi("log yhat^2", cs(log(yh^2)), 1)
q <- s[-N]; s2 <- s[-1]; chi("arch", (N - 1) * sum((q - mean(q)) * s2)^2 / (sum((s2 - mean(s2))^2) * sum((q - mean(q))^2)), 1)
hv <- lm(log(s) ~ X1, data = ds); chi("harvey", (sum((log(s) - mean(log(s)))^2) - sum(resid(hv)^2)) / 4.9348, 1)
gj <- lm(abs(e) ~ X1, data = ds); chi("glejser", (sum(e^2) - sum(abs(e))^2 / N - sum(resid(gj)^2)) / ((1 - 2 / pi) * sse / N), 1)
bp <- lm(s ~ X1, data = ds); cat(sprintf("  Breusch-Pagan %.5f\n", N * (1 - sum(resid(bp)^2) / ssts)))
white <- function(fo, q) { R <- sum(resid(lm(fo, data = cbind(ds, s = s)))^2)
  chi("koenker", N * (1 - R / ssts), 1 + q); chi("bpg", (ssts - R) / (2 * (sse / N)^2), 1 + q) }
white(s ~ X1, 0); white(s ~ X1 + I(X1^2), 1)
cat("Y on X1 X2 and a constant, rows 1..6 of diag30.txt (N - K = 3):\n")
d6 <- dd[1:6, ]; f <- lm(Y ~ X1 + X2, data = d6); e <- resid(f); N <- 6; sse <- sum(e^2); yh <- fitted(f)
X <- model.matrix(f)
for (m in 1:2) { R <- sum(resid(lm(d6$Y ~ X + poly(yh, m + 1, raw = TRUE)[, -1, drop = FALSE] - 1))^2)
  F <- ((sse - R) / m) / (R / (N - 3 - m)); cat(sprintf("  RESET(%d) %.5g p %.3f\n", m + 1, F, pf(F, m, N - 3 - m, lower.tail = FALSE))) }
fres <- function(w) { Z <- cbind(sin(w), cos(w)); R <- sum(resid(lm(d6$Y ~ X + Z - 1))^2)
  F <- ((sse - R) / 2) / (R / 1); cat(sprintf("  FRESET(1) %.5g p %.3f\n", F, pf(F, 2, 1, lower.tail = FALSE))) }
fres(pi * (2 * yh - (min(yh) + max(yh))) / (max(yh) - min(yh))); fres(2 * pi * sin(yh)^2 - pi)
c0 <- sum(e^2); r <- sum(e[1:5] * e[2:6]) / c0
V <- vcov(f); sig2 <- sse / f$df.residual
a <- colSums(X[2:N, , drop = FALSE] * e[1:(N - 1)]); G <- drop(t(a) %*% (V / sig2) %*% a)
lm2 <- N * c0 * r^2 / (sum(e[1:(N - 1)]^2) - G)
cat(sprintf("  lag 1 rho %.4f t %.4f lm %.4f dw %.4f Q %.4f  Box-Pierce %.3f\n", r, r * sqrt(N),
            sqrt(abs(lm2)), sum(diff(e)^2) / c0, N * (N + 2) * r^2 / (N - 1), N * r^2))
cat("Split after row 10 of diag30.txt (Y on X1 X2 and a constant), GQOBS=3:\n")
ssr <- function(r) sum(resid(lm(Y ~ X1 + X2, data = dd[r, ]))^2)
sse <- ssr(1:30); S1 <- ssr(1:10); S2 <- ssr(11:30); F <- ((sse - S1 - S2) / 3) / ((S1 + S2) / 24)
G1 <- ssr(1:8); G2 <- ssr(12:30); Q <- (G1 / 5) / (G2 / 16)
pq <- pf(Q, 5, 16, lower.tail = FALSE); if (Q < 1) pq <- 1 - pq
cat(sprintf("  S1 %.5g S2 %.5g Chow %.5g p %.3f  G-Q %.4g (1/Q %.5f) p %.3f\n", S1, S2, F,
            pf(F, 3, 24, lower.tail = FALSE), Q, 1 / Q, pq))
cat("Hansen statistics of Y on X1 and a constant, rows 1..3 of diag30.txt:\n")
d3 <- dd[1:3, ]; e <- resid(lm(Y ~ X1, data = d3)); N <- 3
Fs <- cbind(d3$X1 * e, e, e^2 - sum(e^2) / N); Sc <- apply(Fs, 2, cumsum)
cat("  L_j", format(colSums(Sc^2) / (N * colSums(Fs^2)), digits = 5), "\n")
cat("Harvey tests of Y on X1 X2 and a constant, diag30.txt, MHET=4 and MHET=14 (> n/2):\n")
X <- cbind(dd$X1, dd$X2, 1); y <- dd$Y; K <- 3; N <- 30; n <- N - K
w <- sapply((K + 1):N, function(t) { A <- X[1:(t - 1), , drop = FALSE]
  b <- solve(crossprod(A), crossprod(A, y[1:(t - 1)]))
  drop(y[t] - X[t, ] %*% b) / sqrt(1 + drop(X[t, ] %*% solve(crossprod(A), X[t, ]))) })
for (M in c(4, n %/% 3)) cat(sprintf("  HC %.4f df %d  HP %.4f M %d\n", sum(w) / sd(w) / sqrt(n), n - 1,
                                     sum(w[(n - M + 1):n]^2) / sum(w[1:M]^2), M))
cat("Split after row 16 of the rows sorted by residual (Y on X1 and a constant):\n")
ssr <- function(r) sum(resid(lm(Y ~ X1, data = ds[r, ]))^2)
sse <- ssr(1:30); S1 <- ssr(1:16); S2 <- ssr(17:30); F <- ((sse - S1 - S2) / 2) / ((S1 + S2) / 26)
Q <- (S1 / 14) / (S2 / 12)
cat(sprintf("  S1 %.5g S2 %.5g Chow %.5g p %.3f  G-Q %.4g p (lower tail) %.3f  1/Q %.5f\n", S1, S2, F,
            pf(F, 2, 26, lower.tail = FALSE), Q, pf(Q, 14, 12), 1 / Q))
cat("White's test of Y on X1 X2 without a constant, diag30.txt (p = K = 2):\n")
f <- lm(Y ~ X1 + X2 - 1, data = dd); e <- resid(f); N <- 30; s <- e^2; sse <- sum(s); ssts <- sum((s - mean(s))^2)
white <- function(fo, q) { R <- sum(resid(lm(fo, data = cbind(dd, s = s)))^2)
  chi("koenker", N * (1 - R / ssts), 1 + q); chi("bpg", (ssts - R) / (2 * (sse / N)^2), 1 + q) }
white(s ~ X1 + X2 - 1, 0); white(s ~ X1 + X2 + I(X1^2) + I(X2^2) - 1, 2)
white(s ~ X1 + X2 + I(X1^2) + I(X2^2) + I(X1 * X2) - 1, 3)
yh <- fitted(f); cs <- function(x) N * sum((x - mean(x)) * s)^2 / (ssts * sum((x - mean(x))^2))
chi("yhat", cs(yh), 1); chi("yhat^2", cs(yh^2), 1); chi("log yhat^2", cs(log(yh^2)), 1)
q <- s[-N]; s2 <- s[-1]; chi("arch", (N - 1) * sum((q - mean(q)) * s2)^2 / (sum((s2 - mean(s2))^2) * sum((q - mean(q))^2)), 1)
hv <- lm(log(s) ~ X1 + X2 - 1, data = dd); chi("harvey", (sum((log(s) - mean(log(s)))^2) - sum(resid(hv)^2)) / 4.9348, 1)
gj <- lm(abs(e) ~ X1 + X2 - 1, data = dd); chi("glejser", (sum(e^2) - sum(abs(e))^2 / N - sum(resid(gj)^2)) / ((1 - 2 / pi) * sse / N), 1)
