// Tabliczka z napisem grawerowanym frezem V i ramką z zaokrąglonymi narożnikami.
layer("Tabliczka", [40, 120, 220]);
const frame = rect(0, 0, 120, 40, { r: 6 });
operation("profile", frame, { tool: 2, depth: 8, name: "Wycięcie tabliczki" });

layer("Napis", "220,60,60");
const letters = text("Quorvane", { font: "Helvetica-Bold", height: 14, x: 10, y: 13 });
vcarve(letters, { tool: 5, maxDepth: 2, name: "Napis V" });

// Ozdobne gwiazdki po bokach, też grawerowane.
const stars = [regularPolygon(5, 20, 3, 5, { rotate: 90 }), regularPolygon(115, 20, 3, 5, { rotate: 90 })];
vcarve(stars, { tool: 6, name: "Gwiazdki" });

print("Pierścieni liter:", letters.length);
