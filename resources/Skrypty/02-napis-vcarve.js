// Tabliczka z napisem grawerowanym frezem V w ramce z zaokrąglonymi narożnikami.
// Ramka to rowek 1 mm, a tabliczka zostaje w materiale: V-carving idzie w programie zawsze po operacjach,
// więc tabliczka wycięta wcześniej na wylot trzymałaby się przy grawerowaniu tylko na mostkach.
layer("Tabliczka", [40, 120, 220]);
const frame = rect(-4, -4, 128, 48, { r: 8 });
operation("engrave", frame, { tool: 1, depth: 1, name: "Ramka" });

layer("Napis", "220,60,60");
const letters = text("Quorvane", { font: "Helvetica-Bold", height: 14, x: 10, y: 13 });
vcarve(letters, { tool: 5, maxDepth: 2, name: "Napis V" });

// Ozdobne gwiazdki po bokach, też grawerowane.
const stars = [regularPolygon(5, 20, 3, 5, { rotate: 90 }), regularPolygon(115, 20, 3, 5, { rotate: 90 })];
vcarve(stars, { tool: 6, name: "Gwiazdki" });

print("Pierścieni liter:", letters.length);
