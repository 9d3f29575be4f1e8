# References of mle_dobson_poisson.vka: Dobson's Poisson counts (R ?glm).
counts <- c(18,17,15,20,10,20,25,13,12)
outcome <- gl(3,1,9); treatment <- gl(3,3)
g1 <- glm(counts ~ outcome + treatment, family = poisson())
print(logLik(g1), digits = 10); print(summary(g1)$coefficients, digits = 8)
g2 <- glm(counts ~ outcome + treatment, family = poisson(link = "identity"),
          start = c(21, -7, -5, 0, 0))
print(logLik(g2), digits = 10); print(summary(g2)$coefficients, digits = 8)
mu <- fitted(g2); y <- counts
cat("r2", cor(y, mu)^2, "\n")
cat("R2p", 1 - sum((y-mu)^2/mu) / sum((y-mean(y))^2/mean(y)), "\n")
cat("R2d", 1 - sum(y*log(y/mu) - (y-mu)) / sum(y*log(y/mean(y))), "\n")
cat("G2", 2*sum(y*log(y/mu)), "\n")
# Covariance of the identity-mean fit from the observed information
# sum (y/mu^2) x x' (the glm table above uses the expected one, sum x x'/mu).
X <- model.matrix(g2)
print(sqrt(diag(solve(t(X) %*% (X * (y / mu^2))))), digits = 8)
