const R = rect(0, 0, 40, 20);
operation("profile", R, { tabWidth: 8 });
