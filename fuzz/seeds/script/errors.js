try { rect(0, 0, -1, 1); } catch (e) { print(e.message); }
async function f() { await 0; print('po'); }
f();
try { null.x; } catch (e) { print(e.message); }
