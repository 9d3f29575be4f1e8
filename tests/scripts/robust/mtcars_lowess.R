# Reference values of mtcars_lowess.vka: LOWESS of mpg on weight (R's mtcars,
# 32 cars in their own order, ties in weight), f = 2/3: with 3 robustness
# iterations and delta = 0, and without iterations with delta = .3 (points
# within .3 of the last fitted one are interpolated). lowess returns the fit
# in the order of x (ties in their order of observation); it is put back in
# the order of observation here.
x <- mtcars$wt; y <- mtcars$mpg; o <- order(x)
for (a in list(c(3, 0), c(0, .3))) {
  l <- lowess(x, y, f = 2/3, iter = a[1], delta = a[2])
  fit <- numeric(length(x)); fit[o] <- l$y
  cat("iter", a[1], "delta", a[2], "fit:", format(fit, digits = 7), "\n")
  cat(" SSE", format(sum((y - fit)^2), digits = 7), "R2", format(1 - sum((y - fit)^2) / sum((y - mean(y))^2), digits = 4), "\n")
}
# iter 3 delta 0 fit: 22.32223 20.71497 24.72257 19.17743 17.85602 ... 21.24459  SSE 200.41
# iter 0 delta 0.3 fit: 22.92201 20.95326 25.39498 19.34985 17.94640 ... 21.68671  SSE 198.9198 R2 0.8233
