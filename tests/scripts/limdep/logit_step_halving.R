# Reference values of logit_step_halving.vka: 50 rows with two events, drawn
# as below; plain Newton steps from the constant-only start oscillate and
# blow up, glm converges.
set.seed(2114); n <- 50; x <- round(rt(n, 2), 1); y <- as.numeric(x * 2 - 6 + rlogis(n) > 0)
cat(sprintf("%s %d", format(x), y), sep = "\n")
m <- glm(y ~ x, family = binomial, control = list(epsilon = 1e-14, maxit = 100))
cat("LLF", format(as.numeric(logLik(m)), digits = 10), "\n")
print(signif(coef(m), 8)); print(signif(sqrt(diag(vcov(m))), 7))
