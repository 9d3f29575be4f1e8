# Reference values of the diagnostics script tests, computed once with base R
# (Rscript make_refs.R from this folder); the printed values are copied into
# the comments of the scripts that use them.
options(digits = 12)
source("longley.R")
d <- longley_vk
fit <- lm(Y ~ X1 + X2 + X3 + X4 + X5 + X6, data = d)
b <- coef(fit); V <- vcov(fit); df <- fit$df.residual
wald <- function(R, r, c = R %*% b - r) {  # R b = r (c: the values at b)
  W <- drop(t(c) %*% solve(R %*% V %*% t(R)) %*% c); q <- nrow(R)
  cat(sprintf("  F %.10g p %.6f  W %.10g p %.6f  bound %.6f\n", W / q,
              pf(W / q, q, df, lower.tail = FALSE), W, pchisq(W, q, lower.tail = FALSE), min(1, q / W)))
}
cat("TEST X1=0: t", b["X1"] / sqrt(V["X1", "X1"]), "\n"); wald(rbind(c(0,1,0,0,0,0,0)), 0)
g <- c(0, 0, b["X3"], b["X2"], 0, 0, 0)
cat("TEST X2*X3=0.01: value", b["X2"] * b["X3"] - 0.01, "se", sqrt(drop(t(g) %*% V %*% g)), "\n")
wald(rbind(g), 0, b["X2"] * b["X3"] - 0.01)
cat("TEST X1=0, X4+X5=0:\n"); wald(rbind(c(0,1,0,0,0,0,0), c(0,0,0,0,1,1,0)), c(0, 0))
cat("TEST X4=CONSTANT/1000, X6=0:\n"); wald(rbind(c(-1/1000,0,0,0,1,0,0), c(0,0,0,0,0,0,1)), c(0, 0))
cat("TEST X3=0: t", b["X3"] / sqrt(V["X3", "X3"]), "p", 2 * pt(-abs(b["X3"] / sqrt(V["X3", "X3"])), df), "\n")
cat("RESTRICT X4=X5, X1=X3:\n")
red <- lm(Y ~ I(X1 + X3) + X2 + I(X4 + X5) + X6, data = d)
print(cbind(coef(red), sqrt(diag(vcov(red)))))
cat("  SSE", sum(resid(red)^2), "DF", red$df.residual, "\n")
