# Reference values of test_modes_test.cpp: restrictions R b + c0 = 0 imposed
# on b with covariance V (b_r = b - V R' (R V R')^-1 (R b + c0)) and the
# restricted covariance V - V R' (R V R')^-1 R V.
# Run: Rscript restricted_refs.R
R  <- rbind(c(1, 1, 0), c(0, 2, -1))       # X1 + X2 = 1, 2*X2 - CONSTANT = 3
c0 <- c(-1, -3)
V  <- rbind(c(4, 1, 0.5), c(1, 3, 0.2), c(0.5, 0.2, 2))
G  <- V %*% t(R) %*% solve(R %*% V %*% t(R))
for (b in list(c(0.8, 0.5, -1.5), c(2, -1, 0.25))) {
  br <- b - G %*% (R %*% b + c0)
  cat(sprintf("%.15g", br), "\n")
}
Vr <- V - G %*% R %*% V
cat(sprintf("%.15g", Vr[upper.tri(Vr, diag = TRUE)]), "\n")
