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
cat("FCAST after OLSQ Y X1 X4 X6 on rows 1..12:\n")
est <- lm(Y ~ X1 + X4 + X6, data = d[1:12, ])
print(coef(est), digits = 12)
pr <- predict(est, newdata = d, se.fit = TRUE)
fse <- sqrt(pr$se.fit^2 + pr$residual.scale^2)
e <- d$Y - pr$fit
cat("  forecast s.e. rows 13..16:", sprintf("%.3f", fse[13:16]), "\n")
measures <- function(y, e) {
  n <- length(e); p <- y - e; mse <- sum(e^2) / n
  sy <- sqrt(sum((y - mean(y))^2) / n); sp <- sqrt(sum((p - mean(p))^2) / n)
  bias <- (mean(p) - mean(y))^2 / mse; var <- (sp - sy)^2 / mse; cov <- 1 - bias - var
  r <- 1 - cov * mse / (2 * sp * sy); reg <- (sp - r * sy)^2 / mse
  cat(sprintf("  mean %.5g sse %.5g mse %.5g mae %.5g rmse %.5g mspe %.5g U %.3f\n", mean(e), sum(e^2),
              mse, mean(abs(e)), sqrt(mse), mean((100 * e / y)^2), sqrt(sum(e[-1]^2) / sum(diff(y)^2))))
  cat(sprintf("  bias %.5g var %.5g cov %.5g reg %.5g dist %.5g r2op %.4f\n", bias, var, cov, reg,
              1 - reg - bias, cor(y, p)^2))
}
measures(d$Y, e); measures(d$Y[13:16], e[13:16])
