const R = rect(0, 0, 40, 20);
try { operation("profile", R, { tabWidth: 8 }); } catch (e) { print(e.message); }
