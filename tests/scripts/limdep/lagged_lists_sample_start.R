# References for lagged_lists_sample_start.vka: the fits on the rows left
# after the longest lag of each list.
x <- c(1.2,2.3,1.9,3.1,2.8,3.6,4.0,3.3,4.8,5.1,4.4,5.9,6.2,5.5,6.8,7.1,6.6,7.9,8.3,7.7)
y <- c(3.1,3.9,4.4,5.0,5.2,6.1,6.0,7.2,6.9,8.3,8.1,9.4,9.0,10.2,10.9,11.5,12.0,12.8,13.1,14.0)
d <- c(0,0,1,0,1,0,1,1,0,1,1,0,1,1,1,0,1,1,1,1)
t <- 3:20; cat("OLSQ Y X X(1) Y(2) SSE", sum(resid(lm(y[t] ~ x[t] + x[t-1] + y[t-2]))^2), "\n")
t <- 4:20; cat("PROBIT D X(1) X(3) LLF",
               logLik(glm(d[t] ~ x[t-1] + x[t-3], family = binomial(link = "probit"))), "\n")
t <- 2:20; cat("LOGIT D(1) X LLF", logLik(glm(d[t-1] ~ x[t], family = binomial)), "\n")
