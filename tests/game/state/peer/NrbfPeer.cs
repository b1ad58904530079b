// The save file's peer: the same two records as the game's, written and read by Mono's BinaryFormatter.
//
//   mono NrbfPeer.exe write <file>     writes the test pattern (see Pattern below)
//   mono NrbfPeer.exe dump <file>      reads a file and prints the type and every field, one per line
//   mono NrbfPeer.exe bench            times batches read from stdin ("save N", "load N"), one answer a line:
//                                      microseconds per operation

using System;
using System.Diagnostics;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;

[Serializable]
public class CarData {
    public int GunId;
    public int Damageupgradecount;
    public int clipsizeupgradecount;
    public int AmmoPackupgradeCount;
    public int ZoomupgradeCount;
    public int Stabilityupgradecount;
    public int Rangeupgradecount;
    public int Reloadtimeupgradecount;
    public bool unlocked;
}

[Serializable]
public class GameData {
    public int balance = 100;
    public int Diamonds = 1;
    public int TotalScore = 0;
    public int levelsUnlocked = 1;
    public int selectedCar = 0;
    public int DamageUpgradeCount = 0;
    public int maxclipsizeupgrade = 3;
    public int maxAmmoPackupgrade = 3;
    public int maxZoomupgrade = 3;
    public int maxDamageUpgrade = 3;
    public int maxStabilityUpgrade = 3;
    public int maxRangeUpgrade = 3;
    public int maxReloadTimeUpgrade = 3;
    public CarData[] carData;

    public GameData() {
        carData = new CarData[5];
        InitializeCarNames();
    }

    public void InitializeCarNames() {
        for (int i = 0; i < carData.Length; i++) carData[i] = new CarData();
        carData[0].unlocked = true;
    }
}

// The files name their assembly; the peer binds by the plain type name so that any writer's library name works.
sealed class ByName : SerializationBinder {
    public override Type BindToType(string assemblyName, string typeName) {
        string plain = typeName.Substring(typeName.LastIndexOf('.') + 1);
        switch (plain) {
        case "GameData": return typeof(GameData);
        case "CarData": return typeof(CarData);
        case "CarData[]": return typeof(CarData[]);
        }
        return Type.GetType(typeName + ", " + assemblyName);
    }
}

static class Peer {
    // Values that differ from every default and from each other, with both ends of the int range.
    static GameData Pattern() {
        var d = new GameData();
        d.balance = int.MinValue;
        d.Diamonds = int.MaxValue;
        d.TotalScore = 123456789;
        d.levelsUnlocked = 17;
        d.selectedCar = -2;
        d.DamageUpgradeCount = 5;
        d.maxclipsizeupgrade = 6;
        d.maxAmmoPackupgrade = 7;
        d.maxZoomupgrade = 8;
        d.maxDamageUpgrade = 9;
        d.maxStabilityUpgrade = 10;
        d.maxRangeUpgrade = 11;
        d.maxReloadTimeUpgrade = 12;
        for (int i = 0; i < 5; i++) {
            CarData c = d.carData[i];
            c.GunId = 100 * i + 1;
            c.Damageupgradecount = 100 * i + 2;
            c.clipsizeupgradecount = 100 * i + 3;
            c.AmmoPackupgradeCount = 100 * i + 4;
            c.ZoomupgradeCount = 100 * i + 5;
            c.Stabilityupgradecount = 100 * i + 6;
            c.Rangeupgradecount = 100 * i + 7;
            c.Reloadtimeupgradecount = -(100 * i + 8);
            c.unlocked = i % 2 == 1;
        }
        return d;
    }

    static BinaryFormatter Formatter() {
        var f = new BinaryFormatter();
        f.Binder = new ByName();
        return f;
    }

    static void Dump(object o) {
        var d = o as GameData;
        if (d == null) {
            Console.WriteLine("type=" + (o == null ? "null" : o.GetType().Name));
            return;
        }
        Console.WriteLine("type=GameData");
        foreach (var f in typeof(GameData).GetFields()) {
            if (f.FieldType == typeof(int)) Console.WriteLine(f.Name + "=" + f.GetValue(d));
        }
        Console.WriteLine("carData.Length=" + (d.carData == null ? -1 : d.carData.Length));
        for (int i = 0; d.carData != null && i < d.carData.Length; i++) {
            CarData c = d.carData[i];
            if (c == null) {
                Console.WriteLine("carData[" + i + "]=null");
                continue;
            }
            foreach (var f in typeof(CarData).GetFields()) {
                object v = f.GetValue(c);
                Console.WriteLine("carData[" + i + "]." + f.Name + "=" + (v is bool ? ((bool)v ? "1" : "0") : v));
            }
        }
    }

    static int Main(string[] args) {
        if (args.Length == 2 && args[0] == "write") {
            using (var s = File.Create(args[1])) Formatter().Serialize(s, Pattern());
            return 0;
        }
        if (args.Length == 2 && args[0] == "dump") {
            using (var s = File.OpenRead(args[1])) Dump(Formatter().Deserialize(s));
            return 0;
        }
        if (args.Length == 1 && args[0] == "bench") {
            // One batch per line read, "save N" or "load N", answered with the microseconds per operation:
            // the benchmark alternates these batches with its own.
            var f = Formatter();
            var data = Pattern();
            var buffer = new MemoryStream();
            f.Serialize(buffer, data);
            byte[] bytes = buffer.ToArray();
            string line;
            while ((line = Console.ReadLine()) != null) {
                string[] words = line.Split(' ');
                int n = words.Length == 2 ? int.Parse(words[1]) : 0;
                if (n <= 0 || (words[0] != "save" && words[0] != "load")) {
                    Console.Error.WriteLine("bench: expected \"save N\" or \"load N\", got \"" + line + "\"");
                    return 2;
                }
                var clock = Stopwatch.StartNew();
                if (words[0] == "save") {
                    for (int i = 0; i < n; i++) {
                        buffer.SetLength(0);
                        f.Serialize(buffer, data);
                    }
                } else {
                    for (int i = 0; i < n; i++) f.Deserialize(new MemoryStream(bytes, false));
                }
                double us = clock.Elapsed.TotalMilliseconds * 1000.0 / n;
                Console.WriteLine(us.ToString("R", System.Globalization.CultureInfo.InvariantCulture));
                Console.Out.Flush();
            }
            return 0;
        }
        Console.Error.WriteLine("usage: NrbfPeer.exe write <file> | dump <file> | bench");
        return 2;
    }
}
